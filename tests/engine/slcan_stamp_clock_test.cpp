// An slcan adapter's time stamps on the host's clock: the wrap at 60000
// (or 65536), wraps nobody saw, an adapter's clock running fast or slow,
// frames read late in a heap.

#include <gtest/gtest.h>

#include <cstdint>

#include "slcan_stamp_clock.h"

namespace {

constexpr int64_t kMs = 1'000'000;
constexpr int64_t kSecond = 1000 * kMs;
constexpr int64_t kRead = 1'800'000'000 * kSecond;  // some moment of the wall clock

uint16_t Stamp(int64_t ms, int64_t modulus = 60000) { return static_cast<uint16_t>(ms % modulus); }

}  // namespace

TEST(SlcanStampClock, TheFirstFrameIsAnchoredAtItsReadAndTheWrapIsFollowed) {
  TSlcanStampClock clock;
  EXPECT_EQ(clock.WallNs(59990, kRead), kRead);
  EXPECT_EQ(clock.WallNs(59999, kRead + 10 * kMs), kRead + 9 * kMs);
  EXPECT_EQ(clock.WallNs(5, kRead + 16 * kMs), kRead + 15 * kMs);
  EXPECT_EQ(clock.WallNs(59000, kRead + 59011 * kMs), kRead + 59010 * kMs) << "the next round";
}

TEST(SlcanStampClock, WrapsNobodySawAreCountedByTheHostsClock) {
  struct Case {
    int64_t silentMs;  // from the first frame to the second, on the bus
    int64_t lateMs;    // how late the second was read
  };
  for (const Case c : {Case{30'000, 2}, Case{59'999, 0}, Case{90'000, 3}, Case{150'000, 1}, Case{3'600'017, 20}}) {
    SCOPED_TRACE(c.silentMs);
    TSlcanStampClock clock;
    clock.WallNs(1000, kRead);
    EXPECT_EQ(clock.WallNs(Stamp(1000 + c.silentMs), kRead + (c.silentMs + c.lateMs) * kMs), kRead + c.silentMs * kMs);
  }
}

TEST(SlcanStampClock, AStampAboveEA5FShowsAClockThatWrapsAt65536) {
  TSlcanStampClock clock;
  clock.WallNs(65530, kRead);
  EXPECT_EQ(clock.WallNs(4, kRead + 11 * kMs), kRead + 10 * kMs);
}

TEST(SlcanStampClock, AFrameIsNeverOnTheBusAfterItWasRead) {
  // The adapter's clock runs 1 ms a second fast.
  TSlcanStampClock clock;
  int64_t last = 0;
  for (int64_t s = 0; s <= 120; ++s) {
    const int64_t read = kRead + s * kSecond;
    const int64_t wall = clock.WallNs(Stamp(s * 1001), read);
    EXPECT_LE(wall, read) << s;
    EXPECT_GE(wall, last) << s;
    last = wall;
  }
}

TEST(SlcanStampClock, AClockRunningSlowStaysNearTheHostsClock) {
  // 1 ms a second slow, each frame read 1 ms after it was on the bus: the
  // anchor moves up every second, so a frame is never much earlier than
  // its read.
  TSlcanStampClock clock;
  int64_t worst = 0;
  for (int64_t s = 0; s <= 600; ++s) {
    const int64_t read = kRead + s * kSecond + kMs;
    const int64_t wall = clock.WallNs(Stamp(s * 999), read);
    if (s > 0) worst = std::max(worst, read - wall);
  }
  EXPECT_LE(worst, 3 * kMs);
}

TEST(SlcanStampClock, FramesReadLateInAHeapKeepTheirGapsAndThoseAfterThemTheirAnchor) {
  TSlcanStampClock clock;
  EXPECT_EQ(clock.WallNs(0, kRead), kRead);
  // Frames every 10 ms, read 1 ms after; those of 100 to 400 ms read
  // together at 400 ms, as after a worker busy writing a log file.
  for (int64_t ms = 10; ms < 100; ms += 10) clock.WallNs(Stamp(ms), kRead + (ms + 1) * kMs);
  for (int64_t ms = 100; ms <= 400; ms += 10) EXPECT_EQ(clock.WallNs(Stamp(ms), kRead + 401 * kMs), kRead + ms * kMs) << ms;
  EXPECT_EQ(clock.WallNs(Stamp(410), kRead + 411 * kMs), kRead + 410 * kMs);
}
