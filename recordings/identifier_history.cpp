#include "identifier_history.h"

#include <algorithm>
#include <limits>
#include <string>

#include "number_text.h"
#include "rule_choice.h"

namespace {

constexpr uint32_t kMaxPeriod = 0xFFFF;  // what a frame line's period field holds

// Within 20 % of the period, and at least 1 ms.
uint32_t Tolerance(uint32_t period) { return std::max<uint32_t>(1, period / 5); }

// The readers keep their times within 0 .. kLatestStampMicros; a frame
// from anywhere else still gives a gap, the longest or the most negative
// one, rather than an overflow.
int64_t GapMicros(int64_t from, int64_t to) {
  constexpr int64_t kMin = std::numeric_limits<int64_t>::min(), kMax = std::numeric_limits<int64_t>::max();
  if (from > 0 ? to < kMin + from : to > kMax + from) return to < from ? kMin : kMax;
  return to - from;
}

}  // namespace

void TIdentifierHistory::Add(const TLoggedFrame& frame) {
  uint8_t data[kMaxFdLength] = {};
  std::copy(frame.Data, frame.Data + frame.Length, data);
  if (frames_ == 0) {
    counters_.First(data, frame.Length);
    checksums_.First(data, frame.Length);
  } else {
    gaps_.Add(GapMicros(lastMicros_, frame.Micros));
    counters_.Next(last_, data, frame.Length);
    checksums_.Next(last_, data, frame.Length);
  }
  ++frames_;
  lastMicros_ = frame.Micros;
  std::copy(data, data + kMaxFdLength, last_);
  lastLength_ = frame.Length;
  lastFd_ = frame.Fd;
  lastBrs_ = frame.Brs;
  minLength_ = std::min(minLength_, frame.Length);
  maxLength_ = std::max(maxLength_, frame.Length);
}

TTemplateFrame TIdentifierHistory::TemplateFrame(uint32_t canId) const {
  TTemplateFrame frame;
  frame.CanId = canId;
  std::copy(last_, last_ + kMaxFdLength, frame.Data);
  frame.Length = lastLength_;
  frame.Fd = lastFd_;
  frame.Brs = lastBrs_;
  const uint32_t median = gaps_.MedianMs();
  // The worker sends a frame once more than its period has passed since
  // the last one, in whole milliseconds: period P goes out every P + 1 ms.
  // The recorded gap comes back on the bus with one millisecond less.
  frame.Period = median == 0 ? 0 : std::min(median - 1, kMaxPeriod);
  std::string why;
  if (frames_ == 1) {
    why = "seen once";
  } else if (median == 0) {
    why = "gaps under 1 ms, a burst rather than a period";
  } else if (median > kMaxPeriod + 1) {
    why = "gaps above 65536 ms, longer than a period can be";
  } else if (const uint64_t near = gaps_.CountNear(median, Tolerance(median)); near * 10 < gaps_.Count() * 8) {
    why = "not periodic: " + std::to_string(near) + " of " + CountText(gaps_.Count(), "gap", "gaps") +
          " within 20 % of the median " + std::to_string(median) + " ms";
  }
  frame.Enabled = why.empty();
  if (frames_ >= kMinFramesForRules)
    frame.Rules = ChooseRules(counters_.Fits(), checksums_.Fits(kMinChecksumChanges), last_, lastLength_);
  frame.Tail = " from " + CountText(frames_, "frame", "frames");
  if (minLength_ != maxLength_)
    frame.Tail += " of " + std::to_string(minLength_) + " to " + std::to_string(maxLength_) + " bytes";
  frame.Tail += why.empty() ? " " + std::to_string(median) + " ms apart" : ": " + why;
  return frame;
}
