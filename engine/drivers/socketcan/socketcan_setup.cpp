// A SocketCAN interface at the start and the end of an attempt: its
// sockets, its link read, set up where the run may, and put back.

#include "socketcan_driver.h"

#include <cerrno>
#include <cstdio>

#include "can_link_error.h"
#include "can_setup.h"

namespace {

const char* StateName(uint32_t state) {
  switch (state) {
    case CAN_STATE_ERROR_ACTIVE: return "error-active";
    case CAN_STATE_ERROR_WARNING: return "error warning";
    case CAN_STATE_ERROR_PASSIVE: return "error-passive";
    case CAN_STATE_BUS_OFF: return "bus-off";
    case CAN_STATE_STOPPED: return "stopped";
    case CAN_STATE_SLEEPING: return "sleeping";
    default: return "state unknown";
  }
}

// "up, can, 500000 b/s, sample point 80.0 %, SJW 2 of 10 quanta, error-active"
std::string LinkText(const TCanLink& link) {
  std::string text = std::string(link.Up ? "up" : "down") + ", " + (link.Kind.empty() ? "no kind" : link.Kind);
  if (!link.TakesBitTiming()) return text + ", no bit timing";
  const can_bittiming& t = link.BitTiming;
  if (!link.RateKnown()) text += ", no bit rate known";
  else {
    char timing[96];
    std::snprintf(timing, sizeof timing, ", %u b/s, sample point %u.%u %%", t.bitrate, t.sample_point / 10,
                  t.sample_point % 10);
    text += timing;
    if (link.QuantaPerBit() != 0)
      text += ", SJW " + std::to_string(t.sjw) + " of " + std::to_string(link.QuantaPerBit()) + " quanta";
  }
  if (link.FdOn()) {
    const can_bittiming& d = link.DataBitTiming;
    char timing[96];
    std::snprintf(timing, sizeof timing, ", FD, data %u b/s, sample point %u.%u %%", d.bitrate, d.sample_point / 10,
                  d.sample_point % 10);
    text += timing;
  }
  text += std::string(", ") + StateName(link.State);
  if (link.RestartMs != 0) text += ", restart-ms " + std::to_string(link.RestartMs);
  return text;
}

// A bit timing the kernel cannot give this controller: asking again within
// the run would bring the same answer.
bool IsRefusal(int error) { return error == EINVAL || error == EOPNOTSUPP || error == ERANGE || error == EDOM; }

}  // namespace

void TSocketCanAdapter::Open() {
  // This attempt's sockets count their drops from 0.
  dropsBefore_ = Hearing() ? c_.Bus->Status().KernelDrops.load(std::memory_order_relaxed) : 0;
  frameDrops_ = errorDrops_ = 0;
  const int error = sockets_.Open(name_, Hearing());
  if (error == EAFNOSUPPORT || error == EPROTONOSUPPORT) c_.Link.SetLinkError(leCanNoStack);
  SetOsError(error);
  if (error != 0) return;
  c_.LogLine("Open " + name_ + " SocketCAN");
  c_.LogLine(c_.Run.CanBaud != 0 ? CanSpeedLine(c_.Run) : "CAN SPEED=as " + name_ + " is set");
}

bool TSocketCanAdapter::BringUp() {
  TCanLink link;
  if (const int error = ReadCanLink(name_, link); error != 0) {
    NoteSocketError(error);
    return false;
  }
  found_ = link;
  carriesFd_ = link.CarriesFd();
  NoteLinkStatus(link);
  AdapterLog("Link " + name_ + ": " + LinkText(link));
  const TCanSetup setup =
      DecideCanSetup(link, c_.Run.CanBaud, c_.Run.DataBaud, MayConfigureLinks(), facts_.InterfaceUpForOthers);
  switch (setup) {
    case TCanSetup::Go:
      facts_.InterfaceUpForOthers = true;
      return Ready();
    case TCanSetup::Configure: return Configure(link) && Ready();
    case TCanSetup::NeedsSetup: c_.Link.SetLinkError(leCanNeedsSetup, link.TakesBitTiming() ? 1 : 0); break;
    case TCanSetup::Down:
      c_.Link.SetLinkError(leCanDown);
      SetOsError(ENETDOWN);
      break;
    case TCanSetup::OtherRate: c_.Link.SetLinkError(leCanOtherRate, link.BitTiming.bitrate); break;
    case TCanSetup::FdOff: c_.Link.SetLinkError(leCanFdOff); break;
    case TCanSetup::OtherDataRate: c_.Link.SetLinkError(leCanOtherDataRate, link.DataBitTiming.bitrate); break;
    case TCanSetup::BusOff: c_.Link.SetLinkError(leCanBusOff); break;
  }
  return false;
}

bool TSocketCanAdapter::Configure(const TCanLink& link) {
  // Stop during the bring-up: nothing is changed any more.
  if (!c_.RunRequested()) return false;
  change_ = TCanLinkChange{.Name = name_, .Found = link};
  if (link.TakesBitTiming() && c_.Run.CanBaud != 0 && !SetBitTiming(link)) return false;
  // Noted before it happens, in one step with it: a program ended at once
  // (a second Ctrl+C) takes the interface down once it is up, or sees to
  // it that it never comes up.
  change_.BroughtUp = true;
  if (const int error = NotedCanLinkChanges().Make(change_, [&] { return StartCanLink(name_); }); error != 0) {
    // ECANCELED: the program is ending at once, and nothing was done.
    if (error == ECANCELED) change_.BroughtUp = false;
    SetOsError(error);
    return false;
  }
  TCanLink now;
  if (ReadCanLink(name_, now) == 0) {
    carriesFd_ = now.CarriesFd();
    NoteLinkStatus(now);
    AdapterLog("Link " + name_ + ": " + LinkText(now));
  }
  return true;
}

bool TSocketCanAdapter::SetBitTiming(const TCanLink& link) {
  if (const uint32_t refused = facts_.SetupRefused; refused != 0) {
    c_.Link.SetLinkError(leCanSetupRefused);
    SetOsError(static_cast<int>(refused));
    return false;
  }
  const TRunParams& run = c_.Run;
  c_.LogLine("SET: BAUD=" + std::to_string(run.CanBaud) + "b/s SAMP=" + std::to_string(run.SamplePoint) +
             "% SJW=" + std::to_string(run.SjwPercent) + "%");
  if (run.DataBaud != 0)
    c_.LogLine("SET: DATA BAUD=" + std::to_string(run.DataBaud) + "b/s SAMP=" + std::to_string(run.DataSamplePoint) +
               "% FD");
  const uint32_t permille = run.SamplePoint * 10;
  const auto timing = [&](uint32_t sjw) {
    return RateTiming(run.CanBaud, permille, sjw, run.DataBaud, run.DataSamplePoint * 10);
  };
  change_.TimingChanged = true;
  change_.FdChanged = run.DataBaud != 0;
  const int error = NotedCanLinkChanges().Make(change_, [&] {
    int answer = SetCanTiming(name_, timing(0));
    // The SJW is a share of the bit, and the quanta of a bit are known
    // only once the kernel has worked the timing out.
    TCanLink set;
    if (answer == 0 && link.HasBitTimingConst && ReadCanLink(name_, set) == 0 && set.QuantaPerBit() != 0) {
      const uint32_t sjw = SjwQuanta(run.SjwPercent, set.QuantaPerBit());
      if (sjw != set.BitTiming.sjw) answer = SetCanTiming(name_, timing(sjw));
    }
    return answer;
  });
  if (error == 0) return true;
  if (error == ECANCELED) {
    change_.TimingChanged = change_.FdChanged = false;
    SetOsError(error);
    return false;
  }
  if (IsRefusal(error)) facts_.SetupRefused = static_cast<uint32_t>(error);
  c_.Link.SetLinkError(leCanSetupRefused);
  SetOsError(error);
  return false;
}

void TSocketCanAdapter::ShutDown() {
  if (!change_.BroughtUp && !change_.TimingChanged) return;
  if (const int error = NotedCanLinkChanges().PutBack(change_); error != 0)
    c_.LogLine("Link " + name_ + " not put back: as root: " + PutBackCommand(change_));
  change_ = TCanLinkChange{};
  TCanLink now;
  if (ReadCanLink(name_, now) == 0) AdapterLog("Link " + name_ + ": " + LinkText(now));
}
