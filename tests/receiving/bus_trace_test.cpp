// The trace's ring: every frame in order, a fixed number of them, the
// oldest dropped and counted, each still held under its own number.

#include "bus_trace.h"

#include <gtest/gtest.h>

namespace {

TBusFrame Numbered(uint32_t n, int64_t ns) {
  TBusFrame f;
  f.Frame.CanId = 0x100;
  f.Frame.Length = 4;
  for (int i = 0; i < 4; ++i) f.Frame.Data[i] = static_cast<uint8_t>(n >> (8 * i));
  f.WallNs = ns;
  return f;
}

uint32_t NumberOf(const TBusFrame& f) {
  uint32_t n = 0;
  for (int i = 0; i < 4; ++i) n |= uint32_t{f.Frame.Data[i]} << (8 * i);
  return n;
}

TEST(BusTrace, HoldsTheNewestFramesInOrderAndCountsTheOnesDropped) {
  TBusTrace trace(5);
  for (uint32_t n = 0; n < 3; ++n) trace.Add(Numbered(n, 1000 + n));
  EXPECT_EQ(trace.Size(), 3u);
  EXPECT_EQ(trace.First(), 0u);
  EXPECT_EQ(trace.Dropped(), 0u);
  for (uint32_t n = 3; n < 13; ++n) trace.Add(Numbered(n, 1000 + n));
  EXPECT_EQ(trace.Size(), 5u) << "never more than its capacity";
  EXPECT_EQ(trace.Capacity(), 5u);
  EXPECT_EQ(trace.Dropped(), 8u);
  EXPECT_EQ(trace.First(), 8u);
  EXPECT_EQ(trace.End(), 13u);
  EXPECT_FALSE(trace.Holds(7));
  EXPECT_FALSE(trace.Holds(13));
  for (uint64_t n = trace.First(); n < trace.End(); ++n) {
    ASSERT_TRUE(trace.Holds(n));
    EXPECT_EQ(NumberOf(trace.At(n)), n) << "each frame under its own number, oldest first";
  }
  // "Since the start" counts from the first frame, dropped or not.
  EXPECT_EQ(trace.StartNs(), 1000);
}

TEST(BusTrace, ClearStartsTheNumbersAndTheStartAfresh) {
  TBusTrace trace(3);
  for (uint32_t n = 0; n < 7; ++n) trace.Add(Numbered(n, 50 + n));
  trace.Clear();
  EXPECT_EQ(trace.Size(), 0u);
  EXPECT_EQ(trace.Dropped(), 0u);
  EXPECT_EQ(trace.StartNs(), std::nullopt);
  trace.Add(Numbered(42, 900));
  EXPECT_EQ(trace.First(), 0u);
  EXPECT_EQ(NumberOf(trace.At(0)), 42u);
  EXPECT_EQ(trace.StartNs(), 900);
}

TEST(BusTrace, TheDefaultHoldsAHundredThousandFrames) {
  TBusTrace trace;
  for (uint32_t n = 0; n < 100005; ++n) trace.Add(Numbered(n, n));
  EXPECT_EQ(trace.Size(), 100000u);
  EXPECT_EQ(trace.Dropped(), 5u);
  EXPECT_EQ(NumberOf(trace.At(trace.First())), 5u);
  EXPECT_EQ(NumberOf(trace.At(trace.End() - 1)), 100004u);
}

}  // namespace
