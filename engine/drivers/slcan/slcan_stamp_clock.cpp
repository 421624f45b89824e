#include "slcan_stamp_clock.h"

#include <algorithm>
#include <limits>

namespace {

constexpr int64_t kNsPerMs = 1000000;
// The stamps of the protocol run from 0 to 59999; a firmware with a plain
// 16-bit counter shows stamps beyond.
constexpr uint32_t kProtocolModulus = 60000;
constexpr uint32_t kCounterModulus = 65536;
// How often the anchor moves up to the earliest read: a slow crystal
// leaves its frames no more than this much of its drift behind.  A window
// of frames read late moves it too far, which the next frame read in time
// puts right.
constexpr int64_t kAnchorWindowNs = 1'000 * kNsPerMs;

}  // namespace

int64_t TSlcanStampClock::WallNs(uint16_t stamp, int64_t readNs) {
  if (stamp >= kProtocolModulus) modulus_ = kCounterModulus;
  if (!started_) {
    started_ = true;
    last_ = stamp;
    lastReadNs_ = windowNs_ = readNs;
    offsetNs_ = readNs;
    leastLagNs_ = std::numeric_limits<int64_t>::max();
    return readNs;
  }
  int64_t step = (int64_t{stamp} + modulus_ - last_) % modulus_;
  // Whole wraps that nobody saw: the host's clock says how long the bus
  // was silent.
  const int64_t hostGapMs = (readNs - lastReadNs_) / kNsPerMs;
  if (hostGapMs - step > modulus_ / 2) step += (hostGapMs - step + modulus_ / 2) / modulus_ * modulus_;
  ms_ += step;
  last_ = stamp;
  lastReadNs_ = readNs;

  int64_t wall = ms_ * kNsPerMs + offsetNs_;
  if (wall > readNs) {
    // The adapter's clock runs ahead, or this frame came quicker than any
    // before it: it was on the bus before it was read.
    offsetNs_ = readNs - ms_ * kNsPerMs;
    wall = readNs;
  }
  leastLagNs_ = std::min(leastLagNs_, readNs - wall);
  if (readNs - windowNs_ >= kAnchorWindowNs) {
    offsetNs_ += leastLagNs_;
    windowNs_ = readNs;
    leastLagNs_ = std::numeric_limits<int64_t>::max();
  }
  return wall;
}
