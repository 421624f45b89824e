#include "can_link_restore.h"

#include <cerrno>
#include <cstdio>

#include "os_message.h"

namespace {

// The kernel's tenths of a percent as ip writes a sample point: 0.875.
std::string SamplePointText(uint32_t permille) {
  char text[16];
  std::snprintf(text, sizeof text, "0.%03u", permille);
  return text;
}

// " bitrate 500000 sample-point 0.875", or the quanta as found when the
// controller takes them; prefix "d" for the data phase.
std::string TimingWords(const can_bittiming& t, bool asQuanta, const std::string& d) {
  if (asQuanta && t.tq != 0)
    return " " + d + "tq " + std::to_string(t.tq) + " " + d + "prop-seg " + std::to_string(t.prop_seg) + " " + d +
           "phase-seg1 " + std::to_string(t.phase_seg1) + " " + d + "phase-seg2 " + std::to_string(t.phase_seg2) +
           " " + d + "sjw " + std::to_string(t.sjw);
  if (t.bitrate == 0) return "";
  return " " + d + "bitrate " + std::to_string(t.bitrate) +
         (t.sample_point != 0 ? " " + d + "sample-point " + SamplePointText(t.sample_point) : "");
}

}  // namespace

int PutBackCanLink(const TCanLinkChange& change) {
  if (!change.BroughtUp && !change.TimingChanged) return 0;
  TCanLink now;
  if (const int error = ReadCanLink(change.Name, now); error != 0) return error == ENODEV ? 0 : error;
  if (change.BroughtUp && now.Up) {
    if (const int error = StopCanLink(change.Name); error != 0) return error;
    now.Up = false;
  }
  if (!change.TimingChanged || now.Up) return 0;
  const TCanTiming timing = FoundTiming(change.Found, change.FdChanged);
  if (timing.Nominal.bitrate == 0 && timing.Nominal.tq == 0 && !timing.SetsFd) return 0;
  return SetCanTiming(change.Name, timing);
}

std::string PutBackCommand(const TCanLinkChange& change) {
  const std::string& name = change.Name;
  std::string command = change.BroughtUp ? "ip link set " + name + " down" : "";
  if (!change.TimingChanged) return command;
  const TCanLink& found = change.Found;
  std::string words = TimingWords(found.BitTiming, found.HasBitTimingConst, "");
  if (change.FdChanged) {
    words += found.FdOn() ? TimingWords(found.DataBitTiming, found.HasDataBitTimingConst, "d") + " fd on" : " fd off";
  }
  if (words.empty()) return command;
  return (command.empty() ? "" : command + "; ") + "ip link set " + name + " type can" + words;
}

void TCanLinkChanges::TakeTurn(std::unique_lock<std::mutex>& lock) {
  turnGiven_.wait(lock, [this] { return !underWay_; });
  underWay_ = true;
}

void TCanLinkChanges::GiveTurn() {
  {
    std::lock_guard lock(mutex_);
    underWay_ = false;
  }
  turnGiven_.notify_all();
}

int TCanLinkChanges::Make(const TCanLinkChange& change, const std::function<int()>& make) {
  {
    std::unique_lock lock(mutex_);
    // Within a run the changes and put-backs come one after another from
    // the worker; only the put-back at the end comes from elsewhere.
    turnGiven_.wait(lock, [this] { return !underWay_ || ending_; });
    if (ending_) return ECANCELED;
    underWay_ = true;
    std::erase_if(noted_, [&](const TCanLinkChange& c) { return c.Name == change.Name; });
    noted_.push_back(change);
  }
  const int error = make();
  GiveTurn();
  return error;
}

int TCanLinkChanges::PutBack(const TCanLinkChange& change) {
  {
    std::unique_lock lock(mutex_);
    TakeTurn(lock);
  }
  const int error = putBack_(change);
  {
    std::lock_guard lock(mutex_);
    std::erase_if(noted_, [&](const TCanLinkChange& c) { return c.Name == change.Name; });
  }
  GiveTurn();
  return error;
}

std::vector<std::string> TCanLinkChanges::PutBackAll() {
  std::vector<TCanLinkChange> changes;
  {
    std::unique_lock lock(mutex_);
    // A change the kernel does not answer is put back as far as it goes.
    turnGiven_.wait_for(lock, kChangeWait, [this] { return !underWay_; });
    underWay_ = ending_ = true;
    changes.swap(noted_);
  }
  std::vector<std::string> left;
  for (const TCanLinkChange& change : changes) {
    if (const int error = putBack_(change); error != 0)
      left.push_back(change.Name + " is not as the run found it (" + SystemMessage(static_cast<uint32_t>(error)) +
                     "); as root: " + PutBackCommand(change));
  }
  GiveTurn();
  return left;
}

TCanLinkChanges& NotedCanLinkChanges() {
  static TCanLinkChanges changes;
  return changes;
}
