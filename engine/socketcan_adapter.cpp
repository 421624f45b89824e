#include "socketcan_adapter.h"

#include <poll.h>

#include <cerrno>
#include <cstdio>
#include <span>

#include "can_error_frame.h"
#include "can_link.h"
#include "can_setup.h"
#include "can_socket.h"
#include "command_exchange.h"
#include "tick.h"
#include "worker.h"

namespace {

// While the queue is full the write is tried again this often.
constexpr int kRoomPollMs = 1;

// What came in one look at a socket is read in one go, but a bus that
// floods the socket may not keep the worker there for ever.
constexpr int kMostFramesPerLook = 4096;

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
  text += std::string(", ") + StateName(link.State);
  if (link.RestartMs != 0) text += ", restart-ms " + std::to_string(link.RestartMs);
  return text;
}

// The error of the first of the two sockets (frames, error frames) that
// the kernel marked with one (the interface down or gone); 0: none.
int GoneError(std::span<const pollfd> watched) {
  for (const pollfd& p : watched) {
    if ((p.revents & (POLLERR | POLLHUP | POLLNVAL)) == 0) continue;
    const int pending = (p.revents & POLLNVAL) != 0 ? EBADF : TCanSockets::TakePendingError(p.fd);
    return pending != 0 ? pending : EIO;
  }
  return 0;
}

// A bit timing the kernel cannot give this controller: asking again within
// the run would bring the same answer.
bool IsRefusal(int error) { return error == EINVAL || error == EOPNOTSUPP || error == ERANGE || error == EDOM; }

class TSocketCanAdapter : public TAdapterDriver {
 public:
  explicit TSocketCanAdapter(TC1& worker) : w_(worker), name_(worker.Run.PortName) {}

  void Open() override;
  bool BringUp() override;
  bool SendFrame(uint32_t canId, const uint8_t* data, uint8_t length) override;
  bool CountsFromEachBringUp() const override { return false; }
  void ShutDown() override;
  void Close() override { sockets_.Close(); }
  TLineWait WaitIdle(int wakeFd, const timespec& until, uint32_t& error) override;

 private:
  void AdapterLog(const std::string& text) {
    if (w_.Run.AdapterLog) w_.LogLine(text);
  }
  void SetOsError(int error) { w_.Link->OsError.store(static_cast<uint32_t>(error), std::memory_order_relaxed); }
  // An error of the frame socket: a link that went down or away ends the
  // attempt, as a serial line that hangs up does.
  void NoteSocketError(int error);
  // A generic failure is shown only where no error frame has said more.
  void NoteUnlessExplained(uint32_t code);
  bool Configure(const TCanLink& link);
  // The interface is up for the frames: what the sockets noted while it
  // was down (the kernel notes ENETDOWN on a socket bound to an interface
  // that is down) is past.
  bool Ready() {
    TCanSockets::TakePendingError(sockets_.FrameFd());
    TCanSockets::TakePendingError(sockets_.ErrorFd());
    return true;
  }
  bool SetBitTiming(const TCanLink& link);
  bool WriteWhenRoom(const can_frame& frame);
  bool AwaitConfirmation(const can_frame& frame);
  // Reads what waits on the frame socket; true when the confirmation of
  // `sent` (if given) was among it.
  bool ReadFrames(const can_frame* sent);
  void ReadErrorFrames();
  // Sleeps until a socket has something or timeoutMs has passed; false
  // when the attempt is over (the link gone).
  bool WaitForSockets(short frameEvents, int timeoutMs);

  TC1& w_;
  const std::string name_;
  TCanSockets sockets_;
  TCanLink found_;             // as this attempt's bring-up found it
  bool broughtUp_ = false;     // this attempt brought it up
  bool timingChanged_ = false; // this attempt set its bit timing
  uint32_t loggedProblems_ = 0;
};

void TSocketCanAdapter::Open() {
  const int error = sockets_.Open(name_);
  if (error == EAFNOSUPPORT || error == EPROTONOSUPPORT) w_.SetLinkError(leCanNoStack);
  SetOsError(error);
  if (error != 0) return;
  w_.LogLine("Open " + name_ + " SocketCAN");
  w_.LogLine(CanSpeedLine(w_.Run));
}

bool TSocketCanAdapter::BringUp() {
  TCanLink link;
  if (const int error = ReadCanLink(name_, link); error != 0) {
    NoteSocketError(error);
    return false;
  }
  found_ = link;
  AdapterLog("Link " + name_ + ": " + LinkText(link));
  const TCanSetup setup =
      DecideCanSetup(link, w_.Run.CanBaud, MayConfigureLinks(), w_.RunFacts.InterfaceUpForOthers);
  switch (setup) {
    case TCanSetup::Go:
      w_.RunFacts.InterfaceUpForOthers = true;
      return Ready();
    case TCanSetup::Configure: return Configure(link) && Ready();
    case TCanSetup::NeedsSetup: w_.SetLinkError(leCanNeedsSetup, link.TakesBitTiming() ? 1 : 0); break;
    case TCanSetup::Down:
      w_.SetLinkError(leCanDown);
      SetOsError(ENETDOWN);
      break;
    case TCanSetup::OtherRate: w_.SetLinkError(leCanOtherRate, link.BitTiming.bitrate); break;
    case TCanSetup::BusOff: w_.SetLinkError(leCanBusOff); break;
  }
  return false;
}

bool TSocketCanAdapter::Configure(const TCanLink& link) {
  // Stop during the bring-up: nothing is changed any more.
  if (!w_.RunRequested()) return false;
  if (link.TakesBitTiming() && !SetBitTiming(link)) return false;
  if (const int error = StartCanLink(name_); error != 0) {
    SetOsError(error);
    return false;
  }
  broughtUp_ = true;
  TCanLink now;
  if (ReadCanLink(name_, now) == 0) AdapterLog("Link " + name_ + ": " + LinkText(now));
  return true;
}

bool TSocketCanAdapter::SetBitTiming(const TCanLink& link) {
  if (const uint32_t refused = w_.RunFacts.SetupRefused; refused != 0) {
    w_.SetLinkError(leCanSetupRefused);
    SetOsError(static_cast<int>(refused));
    return false;
  }
  const TRunParams& run = w_.Run;
  w_.LogLine("SET: BAUD=" + std::to_string(run.CanBaud) + "b/s SAMP=" + std::to_string(run.SamplePoint) +
             "% SJW=" + std::to_string(run.SjwPercent) + "%");
  const uint32_t permille = run.SamplePoint * 10;
  int error = SetCanBitTiming(name_, run.CanBaud, permille, 0);
  timingChanged_ = true;
  // The SJW is a share of the bit, and the quanta of a bit are known only
  // once the kernel has worked the timing out.
  TCanLink set;
  if (error == 0 && link.HasBitTimingConst && ReadCanLink(name_, set) == 0 && set.QuantaPerBit() != 0) {
    const uint32_t sjw = SjwQuanta(run.SjwPercent, set.QuantaPerBit());
    if (sjw != set.BitTiming.sjw) error = SetCanBitTiming(name_, run.CanBaud, permille, sjw);
  }
  if (error == 0) return true;
  if (IsRefusal(error)) w_.RunFacts.SetupRefused = static_cast<uint32_t>(error);
  w_.SetLinkError(leCanSetupRefused);
  SetOsError(error);
  return false;
}

void TSocketCanAdapter::ShutDown() {
  if (!broughtUp_ && !timingChanged_) return;
  // Gone meanwhile (unplugged): there is nothing left to put back.
  TCanLink now;
  if (ReadCanLink(name_, now) != 0) return;
  if (broughtUp_ && now.Up && StopCanLink(name_) == 0) now.Up = false;
  if (timingChanged_ && !now.Up && found_.BitTiming.bitrate != 0) RestoreCanBitTiming(name_, found_);
  broughtUp_ = timingChanged_ = false;
  if (ReadCanLink(name_, now) == 0) AdapterLog("Link " + name_ + ": " + LinkText(now));
}

void TSocketCanAdapter::NoteSocketError(int error) {
  if (error == ENETDOWN) {
    w_.SetLinkError(leCanDown);
    w_.LineLost = true;
    SetOsError(error);
    return;
  }
  SetOsError(error);
  w_.NoteLineLost(static_cast<uint32_t>(error));
}

void TSocketCanAdapter::NoteUnlessExplained(uint32_t code) {
  const uint32_t shown = w_.Link->LinkError.load(std::memory_order_relaxed);
  if (shown == 0 || shown == leCanQueueFull || shown == leCanNotConfirmed) w_.SetLinkError(code);
}

bool TSocketCanAdapter::SendFrame(uint32_t canId, const uint8_t* data, uint8_t length) {
  if (w_.LineLost) return false;
  const can_frame frame = MakeCanFrame(canId, data, length);
  // Whatever came since the last frame: other nodes' traffic, a
  // confirmation that came too late, errors.
  ReadErrorFrames();
  ReadFrames(nullptr);
  if (w_.LineLost) return false;
  AdapterLog("TxD: " + CanFrameText(frame));
  return WriteWhenRoom(frame) && AwaitConfirmation(frame);
}

bool TSocketCanAdapter::WriteWhenRoom(const can_frame& frame) {
  const uint32_t start = TickNow();
  for (bool waited = false;; waited = true) {
    int error = sockets_.Write(frame);
    if (error == 0) return true;
    if (error != ENOBUFS && error != EAGAIN) {
      // The socket's own note says more than the write (ENODEV for ENXIO).
      if (const int pending = TCanSockets::TakePendingError(sockets_.FrameFd()); pending != 0) error = pending;
      NoteSocketError(error);
      return false;
    }
    // A full queue: another program floods the interface, or the bus is
    // slower than the frames.  The frame waits for room; it is written
    // once, and never counted unless it went out.
    if (!waited) AdapterLog("TxD: transmit queue full, waiting for room");
    if (!w_.RunWanted()) return false;
    if (TickNow() - start >= kEchoBoundMs) {
      NoteUnlessExplained(leCanQueueFull);
      return false;
    }
    if (!WaitForSockets(0, kRoomPollMs)) return false;
  }
}

bool TSocketCanAdapter::AwaitConfirmation(const can_frame& frame) {
  const uint32_t start = TickNow();
  for (;;) {
    if (ReadFrames(&frame)) {
      AdapterLog("RxD: " + CanFrameText(frame));
      return true;
    }
    const uint32_t elapsed = TickNow() - start;
    if (w_.LineLost) return false;
    if (elapsed >= kEchoBoundMs) {
      NoteUnlessExplained(leCanNotConfirmed);
      return false;
    }
    if (!WaitForSockets(POLLIN, static_cast<int>(kEchoBoundMs - elapsed))) return false;
  }
}

bool TSocketCanAdapter::ReadFrames(const can_frame* sent) {
  can_frame frame{};
  bool own = false;
  for (int n = 0; n < kMostFramesPerLook; ++n) {
    const int got = TCanSockets::Receive(sockets_.FrameFd(), frame, own);
    if (got < 0) NoteSocketError(-got);
    if (got <= 0) return false;
    // Only this socket's own frame, confirmed, is the one sent: other
    // nodes may send the same frame.
    if (own && sent && SameFrame(frame, *sent)) return true;
  }
  return false;
}

void TSocketCanAdapter::ReadErrorFrames() {
  can_frame frame{};
  bool own = false;
  for (int n = 0; n < kMostFramesPerLook && TCanSockets::Receive(sockets_.ErrorFd(), frame, own) > 0; ++n) {
    const uint32_t problems = ErrorFrameProblems(frame);
    if (problems == 0) continue;
    w_.SetLinkError(leCanErrorFrame, problems);
    // A controller may report the same error thousands of times a second.
    if (problems != loggedProblems_)
      AdapterLog("RxD(error): " + CanFrameText(frame) + "(" + ErrorProblemsText(problems) + ")");
    loggedProblems_ = problems;
    // Bus-off with no restart of its own to come: the attempt ends, and
    // the next one takes the interface up afresh if it is this run's.
    if ((problems & cpBusOff) != 0 && found_.TakesBitTiming() && found_.RestartMs == 0) w_.LineLost = true;
  }
}

bool TSocketCanAdapter::WaitForSockets(short frameEvents, int timeoutMs) {
  pollfd watched[2] = {{sockets_.FrameFd(), frameEvents, 0}, {sockets_.ErrorFd(), POLLIN, 0}};
  const int ready = ::poll(watched, 2, timeoutMs);
  if (ready < 0) return errno == EINTR;
  if (const int gone = GoneError(watched); gone != 0) {
    NoteSocketError(gone);
    return false;
  }
  if (watched[1].revents & POLLIN) ReadErrorFrames();
  return !w_.LineLost;
}

TLineWait TSocketCanAdapter::WaitIdle(int wakeFd, const timespec& until, uint32_t& error) {
  // Other nodes' frames do not wake the worker (they wait on the socket
  // until the next frame is sent); an error frame does, and is shown.
  pollfd watched[3] = {{sockets_.FrameFd(), 0, 0}, {sockets_.ErrorFd(), POLLIN, 0}, {wakeFd, POLLIN, 0}};
  for (;;) {
    const timespec left = TimeLeft(until);
    const int ready = ::ppoll(watched, 3, &left, nullptr);
    if (ready < 0 && errno == EINTR) continue;
    if (ready == 0) return TLineWait::TimedOut;
    const int gone = ready < 0 ? errno : GoneError(std::span(watched, 2));
    if (gone != 0) {
      error = static_cast<uint32_t>(gone);
      if (gone == ENETDOWN) w_.SetLinkError(leCanDown);
      return TLineWait::Gone;
    }
    if (watched[1].revents & POLLIN) {
      ReadErrorFrames();
      // Bus-off for good: the transmit loop ends the attempt.
      if (w_.LineLost) return TLineWait::Woken;
    }
    if (watched[2].revents != 0) return TLineWait::Woken;
  }
}

}  // namespace

std::unique_ptr<TAdapterDriver> MakeSocketCanAdapter(TC1& worker) {
  return std::make_unique<TSocketCanAdapter>(worker);
}
