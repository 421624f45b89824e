// The bus load: the bits of each frame worked out by hand from its bit
// stream, and the load of a table of frames from those bits.

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "bus_load.h"
#include "bus_load_text.h"
#include "frame_content.h"
#include "rule_makers.h"

namespace {

constexpr uint32_t k29 = 0x80000000u;

struct TBitsCase {
  const char* what;
  uint32_t canId;
  std::vector<uint8_t> data;
  uint32_t exact;
  uint32_t worst;
};

// Each frame is 47 + 8n (11-bit) or 67 + 8n (29-bit) bits before stuffing;
// the stuff bits are counted from start of frame to the end of the CRC.
//
// 11-bit 000h, no data: SOF, the identifier, RTR, IDE, r0 and DLC are 19
// dominant bits, and the CRC of nothing but zeros is 0, so 34 zeros in a
// row: a stuff bit after every five, 6 in all (the last four zeros need
// none): 53 bits.  Worst case: the 19 zeros take 3 stuff bits and end in a
// run of four; of the 15 free CRC bits the first makes five (a stuff bit),
// and every four after it another (each run goes on from the stuff bit
// before it): 4 more, 54 bits.
//
// 11-bit 7FFh, no data: 0 11111 [0] 111111 ... the eleven ones take two
// stuff bits, the seven zeros of RTR, IDE, r0 and DLC one more and end in a
// run of two; the CRC 272Fh (010 0111 0010 1111) adds none: 50 bits.  Worst
// case: 3 free bits complete the run of two, then every 4: 3 + 4, 54 bits.
//
// The others follow the same rule (CRCs for checking by hand: 123h with
// eight 00h: 044Eh; with eight 55h: 657Fh; 29-bit 00000000h: 4610h;
// 1FFFFFFFh with eight FFh: 1B69h; 12345678h with eight AAh: 4540h).
// Runs of equal data bytes need the most stuff bits, alternating bits
// (55h, AAh) the fewest.
const TBitsCase kBits[] = {
    {"11-bit, no data, all dominant", 0x000, {}, 53, 54},
    {"11-bit, no data, identifier all recessive", 0x7FF, {}, 50, 54},
    {"11-bit, 8 bytes of 00h (most stuff bits)", 0x123, {0, 0, 0, 0, 0, 0, 0, 0}, 125, 131},
    {"11-bit, 8 bytes of 55h (fewest)", 0x123, {0x55, 0x55, 0x55, 0x55, 0x55, 0x55, 0x55, 0x55}, 112, 131},
    {"29-bit, no data", k29 | 0x00000000, {}, 74, 77},
    {"29-bit, 8 bytes of FFh (most)", k29 | 0x1FFFFFFF, {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}, 149, 157},
    {"29-bit, 8 bytes of AAh (fewest)", k29 | 0x12345678, {0xAA, 0xAA, 0xAA, 0xAA, 0xAA, 0xAA, 0xAA, 0xAA}, 133, 152},
    {"29-bit, 8 bytes of 00h", k29 | 0x00000000, {0, 0, 0, 0, 0, 0, 0, 0}, 150, 157},
    // Above 7FFh without bit 31 the frame goes out 29-bit, as it is sent.
    {"identifier 800h without bit 31 is 29-bit", 0x800, {}, 74, 77},
};

TEST(BusLoad, TheBitsOfAFrameAsWorkedOutByHand) {
  for (const TBitsCase& c : kBits) {
    SCOPED_TRACE(c.what);
    const auto length = static_cast<uint8_t>(c.data.size());
    EXPECT_EQ(ExactFrameBits(c.canId, c.data.data(), length), c.exact);
    EXPECT_EQ(WorstCaseFrameBits(c.canId, length), c.worst);
  }
}

// No data of the length takes more than the worst case; the textbook bound
// (every stuff bit as early as could be, whatever the identifier) holds
// the worst case from above.
TEST(BusLoad, NoDataTakesMoreThanTheWorstCase) {
  uint32_t state = 12345;
  auto next = [&state] { return state = state * 1103515245u + 12345u; };
  for (int i = 0; i < 20000; ++i) {
    const uint32_t canId = (next() & 1) ? (k29 | (next() & 0x1FFFFFFF)) : (next() & 0x7FF);
    const auto length = static_cast<uint8_t>(next() % 9);
    uint8_t data[8];
    for (uint8_t& b : data) b = static_cast<uint8_t>(next() >> 16);
    const bool extended = (canId & k29) != 0;
    const uint32_t worst = WorstCaseFrameBits(canId, length);
    const uint32_t stuffed = (extended ? 54 : 34) + 8u * length;
    ASSERT_LE(ExactFrameBits(canId, data, length), worst) << std::hex << canId;
    ASSERT_LE(worst, stuffed + 13 + (stuffed - 1) / 4) << std::hex << canId;
  }
}

TFrameContent Frame(uint32_t canId, uint32_t period, std::vector<uint8_t> data, TFrameRules rules = {}) {
  TFrameContent f;
  f.CanId = canId;
  f.Period = period;
  std::copy(data.begin(), data.end(), f.Data);
  f.Length = static_cast<uint8_t>(data.size());
  f.Rules = rules;
  return f;
}

const std::vector<uint8_t> kFF8 = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};

// A frame of period P goes out every P + 1 ms.  At 125000 bit/s: 000h
// every 10 ms is 100 x 53 = 5300 bit/s (worst 5400), 1FFFFFFFh with eight
// FFh every 20 ms 50 x 149 = 7450 (worst 7850): 12750 and 13250 bit/s,
// 10.2 % and 10.6 %.
TEST(BusLoad, ATableOfFramesAsWorkedOutByHand) {
  const TPlannedLoad load = PlannedLoad({Frame(0x000, 9, {}), Frame(k29 | 0x1FFFFFFF, 19, kFF8)}, 125000);
  EXPECT_EQ(load.BitRate, 125000u);
  EXPECT_DOUBLE_EQ(load.ExactPercent, 10.2);
  EXPECT_DOUBLE_EQ(load.WorstCasePercent, 10.6);
  EXPECT_EQ(load.PeriodZeroFrames, 0);
  EXPECT_EQ(BusLoadLine(load), "bus load 10.2 % (worst case 10.6 %) at 125000 bit/s");
  EXPECT_EQ(BusLoadWarning(load), "");
  EXPECT_EQ(BusLoadShortText(load, std::nullopt), "Load 10.2 % (max 10.6 %)");
  EXPECT_EQ(BusLoadShortText(load, 9.87), "Load 10.2 %, now 9.9 %");
}

TEST(BusLoad, FramesOfPeriodZeroTakeWhateverTheLinkLeaves) {
  const TPlannedLoad one = PlannedLoad({Frame(0x000, 9, {}), Frame(0x100, 0, kFF8)}, 125000);
  EXPECT_DOUBLE_EQ(one.ExactPercent, 4.24) << "left out of the figure";
  EXPECT_EQ(one.PeriodZeroFrames, 1);
  EXPECT_EQ(BusLoadLine(one),
            "bus load 4.2 % (worst case 4.3 %) at 125000 bit/s; 1 frame of period 0 takes whatever the link leaves");
  EXPECT_EQ(BusLoadShortText(one, std::nullopt), "Load 4.2 % + period 0");
  const TPlannedLoad two = PlannedLoad({Frame(0x100, 0, {}), Frame(0x200, 0, {})}, 500000);
  EXPECT_EQ(BusLoadLine(two),
            "bus load 0.0 % (worst case 0.0 %) at 500000 bit/s; 2 frames of period 0 take whatever the link leaves");
  EXPECT_EQ(BusLoadLine(PlannedLoad({}, 500000)), "bus load 0.0 % (worst case 0.0 %) at 500000 bit/s");
}

// 29-bit 0 with eight 00h, every 2 ms: 500 x 150 = 75000 bit/s of 125000
// (60 %), worst 500 x 157 (62.8 %).
TEST(BusLoad, OverTheBusAWarningNeverARefusal) {
  const TFrameContent busy = Frame(k29, 1, {0, 0, 0, 0, 0, 0, 0, 0});
  const TPlannedLoad over = PlannedLoad({busy, busy}, 125000);
  EXPECT_DOUBLE_EQ(over.ExactPercent, 120.0);
  EXPECT_EQ(BusLoadWarning(over), "the frames need 120.0 % of the bus, more than it carries: they will go out late");
  // 99 % exactly fits, 103.6 % with the worst data would not.
  const TPlannedLoad worst = PlannedLoad({busy}, 75000 * 100 / 99);
  EXPECT_LE(worst.ExactPercent, 100.0);
  EXPECT_GT(worst.WorstCasePercent, 100.0);
  EXPECT_EQ(BusLoadWarning(worst),
            "with their data at its worst the frames would need 103.6 % of the bus, more than it carries: they may go "
            "out late");
}

TEST(BusLoad, TheExactFigureCountsTheFrameAsItFirstGoesOut) {
  TFrameRules rules;
  rules.Counter = Counter(0, 0, 4, 5, 9);
  rules.Checksum = Checksum(TChecksumAlg::Xor, 7);
  const std::vector<uint8_t> plain = {0, 0x11, 0, 0, 0, 0, 0, 0};
  const std::vector<uint8_t> sent = {0x05, 0x11, 0, 0, 0, 0, 0, 0x14};  // counter 5, then the xor
  const TPlannedLoad ruled = PlannedLoad({Frame(0x123, 9, plain, rules)}, 500000);
  EXPECT_DOUBLE_EQ(ruled.ExactPercent, PlannedLoad({Frame(0x123, 9, sent)}, 500000).ExactPercent);
  EXPECT_NE(ruled.ExactPercent, PlannedLoad({Frame(0x123, 9, plain)}, 500000).ExactPercent);
}

TEST(BusLoad, TheTableCountsItsEnabledFramesOnly) {
  auto block = std::make_unique<TLinkBlock>();
  StoreFrame(*block, 0, Frame(0x000, 9, {}));
  StoreFrame(*block, 1, Frame(k29 | 0x1FFFFFFF, 19, kFF8));
  StoreFrame(*block, 2, Frame(0x7FF, 0, {}));
  block->MessageCount = 3;
  block->Messages[0].Enabled.store(1);
  block->Messages[2].Enabled.store(1);
  const TPlannedLoad load = PlannedLoadOf(*block, 125000);
  EXPECT_DOUBLE_EQ(load.ExactPercent, 4.24);
  EXPECT_EQ(load.PeriodZeroFrames, 1);
}

// What the worker counted, with the bytes it last sent: 000h with no data
// (53 bits) 100 times and 7FFh (50 bits) 50 times in two seconds at
// 125000 bit/s is 7800 bit/s, 3.12 %.
TEST(BusLoad, TheMeterCountsTheFramesTheWorkerCounted) {
  auto block = std::make_unique<TLinkBlock>();
  StoreFrame(*block, 0, Frame(0x000, 9, {}));
  StoreFrame(*block, 1, Frame(0x7FF, 19, {}));
  block->MessageCount = 2;
  TBusLoadMeter meter;
  block->Messages[0].SentCount.store(7);
  EXPECT_EQ(meter.Sample(*block, 125000, 10.0), std::nullopt) << "the first look only sets the counts";
  block->Messages[0].SentCount.store(107);
  block->Messages[1].SentCount.store(50);
  ASSERT_TRUE(meter.Sample(*block, 125000, 12.0));
  EXPECT_DOUBLE_EQ(*meter.Sample(*block, 125000, 13.0), 0.0);
  // A new bring-up counts from 0 again: those frames went out since.
  block->Messages[0].SentCount.store(25);
  EXPECT_DOUBLE_EQ(*meter.Sample(*block, 125000, 14.0), 25 * 53 * 100.0 / 125000);

  TBusLoadMeter fresh;
  block->Messages[0].SentCount.store(0);
  block->Messages[1].SentCount.store(0);
  fresh.Sample(*block, 125000, 0.0);
  block->Messages[0].SentCount.store(100);
  block->Messages[1].SentCount.store(50);
  EXPECT_DOUBLE_EQ(*fresh.Sample(*block, 125000, 2.0), 3.12);
  // The bytes last sent (a counter, an edit) are what is counted.
  block->Messages[0].SentCount.store(200);
  uint8_t data[8] = {0, 0, 0, 0, 0, 0, 0, 0};
  TFrameContent eight = Frame(0x000, 9, {0, 0, 0, 0, 0, 0, 0, 0});
  StoreFrame(*block, 0, eight);
  StoreSentData(block->Messages[0], data, 8);
  EXPECT_DOUBLE_EQ(*fresh.Sample(*block, 125000, 3.0), 100.0 * ExactFrameBits(0x000, data, 8) * 100.0 / 125000);
}

}  // namespace
