#include "other_nodes.h"

#include <algorithm>

namespace {

constexpr int64_t kNsPerMs = 1'000'000;
// A replay of a single frame begins again this long after it.
constexpr int64_t kLoneFrameRoundNs = 100 * kNsPerMs;

TSlcanFrame RandomFrame(std::mt19937& random) {
  auto pick = [&random](uint32_t low, uint32_t high) { return std::uniform_int_distribution<uint32_t>(low, high)(random); };
  TSlcanFrame frame;
  frame.Extended = pick(0, 3) == 0;
  frame.Remote = pick(0, 15) == 0;
  frame.Id = pick(0, frame.Extended ? 0x1FFFFFFFu : 0x7FFu);
  frame.Length = static_cast<uint8_t>(pick(0, 8));
  if (!frame.Remote)
    for (uint8_t i = 0; i < frame.Length; ++i) frame.Data[i] = static_cast<uint8_t>(pick(0, 255));
  return frame;
}

// How long one round of the replay takes: from its first frame to its
// last, and one mean gap more before the next round's first.
int64_t RoundNanos(const TBusReplay& replay) {
  if (replay.size() < 2) return kLoneFrameRoundNs;
  const int64_t span = (replay.back().Micros - replay.front().Micros) * 1000;
  return span + std::max<int64_t>(span / static_cast<int64_t>(replay.size() - 1), 1);
}

}  // namespace

double SlcanFrameBits(const TSlcanFrame& frame) {
  const double bits = (frame.Extended ? 67 : 47) + (frame.Remote ? 0 : 8 * frame.Length);
  return bits * 1.2;
}

void TOtherNodes::Start(int64_t now, uint32_t bitRate) {
  bitRate_ = bitRate;
  loadFreeAt_ = now;
  nextDue_.assign(options_.BusFrames.size(), now);
  for (std::size_t i = 0; i < nextDue_.size(); ++i) nextDue_[i] = now + int64_t{options_.BusFrames[i].PeriodMs} * kNsPerMs;
  replayAt_ = 0;
  roundStart_ = now;
  rounds_ = options_.Replay && !options_.Replay->empty() ? 1 : 0;
}

void TOtherNodes::Take(int64_t now, std::mt19937& random, std::vector<TBusFrameSent>& out) {
  const std::size_t from = out.size();
  if (options_.Babble) TakeFullLoad(now, random, out);
  TakeGenerated(now, out);
  TakeReplayed(now, out);
  std::stable_sort(out.begin() + static_cast<long>(from), out.end(),
                   [](const TBusFrameSent& a, const TBusFrameSent& b) { return a.Nanos < b.Nanos; });
}

void TOtherNodes::TakeFullLoad(int64_t now, std::mt19937& random, std::vector<TBusFrameSent>& out) {
  // Frame after frame, each taking the bus for its bits, as long as the
  // bus has had the time for them.
  for (;;) {
    const TSlcanFrame frame = RandomFrame(random);
    const int64_t end = loadFreeAt_ + static_cast<int64_t>(SlcanFrameBits(frame) * 1e9 / bitRate_);
    if (end > now) break;
    loadFreeAt_ = end;
    out.push_back({end, frame});
  }
}

void TOtherNodes::TakeGenerated(int64_t now, std::vector<TBusFrameSent>& out) {
  for (std::size_t i = 0; i < nextDue_.size(); ++i) {
    const int64_t period = std::max<int64_t>(options_.BusFrames[i].PeriodMs, 1) * kNsPerMs;
    for (; nextDue_[i] <= now; nextDue_[i] += period) out.push_back({nextDue_[i], options_.BusFrames[i].Frame});
  }
}

void TOtherNodes::TakeReplayed(int64_t now, std::vector<TBusFrameSent>& out) {
  if (rounds_ == 0) return;
  const TBusReplay& replay = *options_.Replay;
  for (;;) {
    const int64_t at = roundStart_ + (replay[replayAt_].Micros - replay.front().Micros) * 1000;
    if (at > now) return;
    out.push_back({at, replay[replayAt_].Frame});
    if (++replayAt_ < replay.size()) continue;
    // The round is over: another, or none.
    if (options_.ReplayLoops != 0 && rounds_ >= options_.ReplayLoops) {
      rounds_ = 0;
      return;
    }
    ++rounds_;
    replayAt_ = 0;
    roundStart_ += RoundNanos(replay);
  }
}
