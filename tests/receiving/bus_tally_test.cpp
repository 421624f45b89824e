// What the bus carried: frames by direction, error frames, and the bits
// the frames took as the engine's bus-load code counts them; the rates
// and the load over the last second of looks.

#include "bus_tally.h"

#include <gtest/gtest.h>

#include "bus_frame_makers.h"
#include "bus_load.h"
#include "bus_status.h"

namespace {

TEST(BusTally, FramesCountByDirectionAndTheirBitsAreTheBusLoadCodes) {
  const TBusFrame classic = BusFrameOf(0x123, {1, 2, 3});
  const TBusFrame extended = BusFrameOf(0x98FEF100, {0xFF, 0xFF}, TBusDirection::Tx);
  TBusFrame fd = BusFrameOf(0x200, {});
  fd.Frame.Fd = fd.Frame.Brs = true;
  fd.Frame.Length = 32;
  TBusFrame remote = BusFrameOf(0x300, {});
  remote.Marks = kBusRemote;
  remote.Frame.Length = 8;  // the length asked for; no data goes
  TBusFrame error;
  error.Marks = kBusError;
  error.ErrorClass = 1u << ecNoAck;

  TBusTally tally;
  tally.SetBitRates(500000, 2000000);
  for (const TBusFrame& f : {classic, extended, fd, remote, error}) tally.Add(f);
  EXPECT_EQ(tally.Counts().Received, 3u);
  EXPECT_EQ(tally.Counts().Sent, 1u);
  EXPECT_EQ(tally.Counts().ErrorFrames, 1u);
  const double fdBits = BitsAtNominalRate(FdFrameBits(0x200, fd.Frame.Data, 32, true), 500000, 2000000);
  const double expected = ExactFrameBits(0x123, classic.Frame.Data, 3) +
                          ExactFrameBits(0x98FEF100, extended.Frame.Data, 2) + fdBits +
                          ExactFrameBits(0x300, remote.Frame.Data, 0);
  EXPECT_DOUBLE_EQ(tally.Counts().Bits, expected);
  // The data phase at four times the rate takes a quarter of the time.
  EXPECT_LT(fdBits, FrameBitsOnBus(fd, 500000, 0));
  EXPECT_EQ(FrameBitsOnBus(error, 500000, 0), 0);
}

TEST(BusTally, RatesAndLoadAreThoseOfTheLastSecond) {
  TBusTally tally;
  tally.SetBitRates(125000, 0);
  const TBusFrame f = BusFrameOf(0x10, {0, 0, 0, 0, 0, 0, 0, 0});
  const double bits = FrameBitsOnBus(f, 125000, 0);
  tally.Sample(10.0);
  EXPECT_EQ(tally.ReceivedPerSecond(), std::nullopt) << "one look tells no rate";
  EXPECT_EQ(tally.LoadPercent(), std::nullopt);
  // 100 frames a second for two seconds, then 400 a second.
  for (int tick = 1; tick <= 30; ++tick) {
    for (int i = 0; i < (tick <= 20 ? 10 : 40); ++i) tally.Add(f);
    tally.Sample(10.0 + tick * 0.1);
  }
  ASSERT_TRUE(tally.ReceivedPerSecond());
  EXPECT_NEAR(*tally.ReceivedPerSecond(), 400, 1e-6) << "the rate of the last second, not of the whole run";
  EXPECT_NEAR(*tally.SentPerSecond(), 0, 1e-9);
  EXPECT_NEAR(*tally.LoadPercent(), 100.0 * 400 * bits / 125000, 1e-6);
  tally.Clear();
  EXPECT_EQ(tally.Counts().Received, 0u);
  EXPECT_EQ(tally.ReceivedPerSecond(), std::nullopt);
}

TEST(BusTally, NoBitRateGivesNoLoad) {
  TBusTally tally;
  tally.Sample(1);
  tally.Add(BusFrameOf(0x10, {1}));
  tally.Sample(2);
  EXPECT_EQ(tally.ReceivedPerSecond(), 1.0);
  EXPECT_EQ(tally.LoadPercent(), std::nullopt) << "a SocketCAN interface left at the rate it has";
}

}  // namespace
