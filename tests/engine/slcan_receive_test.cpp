// What the slcan driver hears of the bus on a scripted line: the frame
// lines among the answers, handed on in order and whole, with the
// adapter's time stamps or the host's time; frame lines that do not read,
// counted and said once; the adapter's status flags (F), asked without
// coming between a frame and its answer.

#include <gtest/gtest.h>

#include <chrono>
#include <ctime>
#include <thread>
#include <string>
#include <vector>

#include "bus_frame.h"
#include "slcan_harness.h"
#include "slcan_protocol.h"
#include "tick.h"

namespace {

const Texts kBringUpHearing = {"C\r", "V\r", "S6\r", "O\r", "F\r"};

// An slcan harness whose run receives, brought up; the adapter answers F
// as scripted.
struct Hearing : SlcanHarness {
  explicit Hearing(const std::string& statusAnswer = "F00\r") : SlcanHarness(SlcanParams(), true) {
    Script.Answers['F'] = statusAnswer;
    EXPECT_TRUE(W->InitAdapter());
  }
  // An idle wait of the transmit loop of `ms`.
  void WaitIdle(long ms) {
    timespec until{};
    clock_gettime(CLOCK_MONOTONIC, &until);
    until.tv_nsec += ms * 1'000'000;
    if (until.tv_nsec >= 1'000'000'000) {
      until.tv_nsec -= 1'000'000'000;
      ++until.tv_sec;
    }
    uint32_t error = 0;
    W->Adapter().WaitIdle(-1, until, error);
  }
  size_t StatusAsked() const {
    const Texts written = Written();
    return static_cast<size_t>(std::count(written.begin(), written.end(), "F\r"));
  }
};

struct TExpected {
  uint32_t CanId;
  uint8_t Length;
  std::vector<uint8_t> Data;
  uint8_t Marks;
};

// The bus's frames of every form, some stamped, around the answer.
const std::string kBus = "t1230\rT0000012821122\rr1232\rR000001230\rt12320011A1B2\rT1FFFFFFF0EA5F\r";
const std::vector<TExpected> kBusFrames = {
    {0x123, 0, {}, 0},
    {0x80000128, 2, {0x11, 0x22}, 0},
    {0x123, 2, {}, kBusRemote},
    {0x80000123, 0, {}, kBusRemote},
    {0x123, 2, {0x00, 0x11}, kBusStamped},
    {0x9FFFFFFF, 0, {}, kBusStamped},
};

void ExpectFrames(const std::vector<TBusFrame>& heard, const std::vector<TExpected>& expected, int64_t from,
                  int64_t to) {
  ASSERT_EQ(heard.size(), expected.size());
  for (size_t i = 0; i < heard.size(); ++i) {
    SCOPED_TRACE("frame " + std::to_string(i));
    const TBusFrame& f = heard[i];
    EXPECT_EQ(f.Direction, TBusDirection::Rx);
    EXPECT_EQ(f.Frame.CanId, expected[i].CanId);
    EXPECT_EQ(f.Frame.Length, expected[i].Length);
    EXPECT_FALSE(f.Frame.Fd);
    // A remote frame has no data: its Length is the length it asks for.
    const std::vector<uint8_t> data(f.Frame.Data, f.Frame.Data + f.Frame.Length);
    EXPECT_EQ(data, (expected[i].Marks & kBusRemote) ? std::vector<uint8_t>(f.Frame.Length, 0) : expected[i].Data);
    EXPECT_EQ(f.Marks, expected[i].Marks);
    EXPECT_GE(f.WallNs, from);
    EXPECT_LE(f.WallNs, to);
  }
}

}  // namespace

TEST(SlcanReceive, TheBringUpAsksTheStatusFlagsOnceTheChannelIsOpen) {
  Hearing h("F20\r");
  EXPECT_EQ(h.Written(), kBringUpHearing);
  EXPECT_TRUE(h.Record->Status.AdapterFlagsKnown.load());
  EXPECT_EQ(h.Record->Status.AdapterFlags.load(), 0x20);
  EXPECT_TRUE(h.Logged("slcan: status flags F20: error-passive"));
  EXPECT_EQ(h.LogTexts().back(), "--- End Init Adapter ---");
  EXPECT_EQ(h.Errors(), "-/-");
}

TEST(SlcanReceive, AnAdapterThatKnowsNoFComesUpAndIsNotAskedAgain) {
  for (const std::string answer : {"\a", "", "\r"}) {
    SCOPED_TRACE(SlcanPrintable(answer));
    Hearing h(answer);
    EXPECT_EQ(h.Written(), kBringUpHearing);
    EXPECT_EQ(h.Errors(), "-/-");
    EXPECT_FALSE(h.Record->Status.AdapterFlagsKnown.load());
    EXPECT_TRUE(h.Logged("slcan: the adapter does not tell its status flags (F); they are not asked again"));
    AdvanceTickOffset(5000);
    h.WaitIdle(10);
    EXPECT_EQ(h.StatusAsked(), 1u);
  }
}

TEST(SlcanReceive, TheFlagsAreAskedOnceASecondInIdleTimeOnly) {
  Hearing h;
  h.WaitIdle(10);
  EXPECT_EQ(h.StatusAsked(), 1u) << "a second has not passed";
  AdvanceTickOffset(1000);
  h.Script.Answers['F'] = "F08\r";
  h.WaitIdle(2);
  EXPECT_EQ(h.StatusAsked(), 1u) << "no room before the next frame falls due";
  h.WaitIdle(10);
  EXPECT_EQ(h.StatusAsked(), 2u);
  EXPECT_EQ(h.Record->Status.AdapterFlags.load(), 0x08);
  EXPECT_EQ(h.Record->Status.PortDrops.load(), 1u) << "an overrun is a frame lost at least";
  EXPECT_TRUE(h.Logged("slcan: status flags F08: overrun"));
  // A frame and its answer never have F between them.
  AdvanceTickOffset(1000);
  EXPECT_TRUE(h.Send(0x100, {1}));
  EXPECT_EQ(h.StatusAsked(), 2u);
  EXPECT_EQ(h.Written().back(), "t100101\r");
}

TEST(SlcanReceive, FramesOfEveryFormAroundTheAnswersAreHeardInOrder) {
  Hearing h;
  const int64_t from = WallNowNs();
  h.Script.FrameAnswer = kBus + "z\r" + kBus;
  EXPECT_TRUE(h.Send(0x100, {1}));
  // Only frames of the bus after the next one: not answered, so not
  // confirmed, and every frame line still heard.
  h.Script.FrameAnswer = kBus;
  EXPECT_FALSE(h.Send(0x100, {2}));
  EXPECT_EQ(h.Errors(), "no answer to a frame/-");
  h.Adapter->Serve(B(kBus));
  h.WaitIdle(5);
  std::vector<TExpected> expected;
  for (int i = 0; i < 4; ++i) expected.insert(expected.end(), kBusFrames.begin(), kBusFrames.end());
  ExpectFrames(h.Heard(), expected, from, WallNowNs());
  EXPECT_EQ(h.Record->Status.PortDrops.load(), 0u);
  h.W->ClosePort();
  EXPECT_TRUE(h.Logged("Frames received from the bus: 24"));
}

TEST(SlcanReceive, ARunThatDoesNotReceivePassesTheFramesOverAsBefore) {
  SlcanHarness h;  // no receive record: the window or a test that hears nothing
  ASSERT_TRUE(h.W->InitAdapter());
  EXPECT_EQ(h.Written(), (Texts{"C\r", "V\r", "S6\r", "O\r"})) << "no F";
  h.Script.FrameAnswer = kBus + "t1239\r" + "z\r";
  EXPECT_TRUE(h.Send(0x100, {1}));
  h.W->ClosePort();
  EXPECT_TRUE(h.Logged("Frames received from the bus and passed over: 6"));
  EXPECT_TRUE(h.Logged("RxD: 74 31 32 33 39 0D ")) << "a line that does not read, as any other";
}

TEST(SlcanReceive, AFrameLineWithALengthItsKindDoesNotAllowIsCountedAndSaidOnce) {
  Hearing h;
  // Lengths beyond 8, data shorter or longer than the length, identifiers
  // beyond their form, a stamp cut short, CAN FD lines: none is a frame the
  // run takes, none an answer.
  const std::string bad = "t1239\rt12311\rt12313344\rt8000\rT2000000000\rr12390000\rt12300AB\rd1231AA\rB123456789BB\r";
  h.Script.FrameAnswer = bad + "t1231AA\r" + "z\r";
  EXPECT_TRUE(h.Send(0x100, {1}));
  EXPECT_EQ(h.Record->Status.PortDrops.load(), 9u);
  ExpectFrames(h.Heard(), {{0x123, 1, {0xAA}, 0}}, 0, WallNowNs());
  const Texts said = h.LogTexts();
  EXPECT_EQ(std::count_if(said.begin(), said.end(),
                          [](const std::string& l) { return l.rfind("slcan: a frame line from the adapter", 0) == 0; }),
            1);
  EXPECT_TRUE(h.Logged("slcan: a frame line from the adapter is no classic frame and was dropped: \"t1239\"; the "
                       "others of this attempt are counted, not shown"));
  h.W->ClosePort();
  EXPECT_TRUE(h.Logged("slcan: frame lines dropped, no classic frames: 9"));
}

TEST(SlcanReceive, StampedFramesKeepTheAdaptersGapsAcrossTheWrap) {
  Hearing h;
  // 59950, 59990, 30 (after the wrap), 70 and 110 ms on the adapter's
  // clock, a line every 50 ms: a clock that runs slow leaves its frames
  // behind their reads, whenever those come, and keeps its own gaps.
  const char* stamps[] = {"EA2E", "EA56", "001E", "0046", "006E"};
  const auto start = std::chrono::steady_clock::now();
  for (int i = 0; i < 5; ++i) {
    std::this_thread::sleep_until(start + std::chrono::milliseconds(50 * i));
    h.Adapter->Serve(B(std::string("t1231AA") + stamps[i] + "\r"));
    h.WaitIdle(1);
  }
  const std::vector<TBusFrame> heard = h.Heard();
  ASSERT_EQ(heard.size(), 5u);
  for (size_t i = 0; i + 1 < heard.size(); ++i) {
    EXPECT_EQ(heard[i].Marks, kBusStamped);
    EXPECT_EQ(heard[i + 1].WallNs - heard[i].WallNs, 40'000'000) << i;
  }
}

TEST(SlcanReceive, StampedFramesReadTogetherAreNeverPlacedAfterTheirRead) {
  Hearing h;
  h.Adapter->Serve(B("t1231AA0100\r"));
  h.WaitIdle(1);
  // 30 ms of the adapter's clock in one read that came at once.
  h.Adapter->Serve(B("t1231BB0105\rt1231CC0110\rt1231DD011E\r"));
  h.WaitIdle(1);
  const int64_t after = WallNowNs();
  const std::vector<TBusFrame> heard = h.Heard();
  ASSERT_EQ(heard.size(), 4u);
  for (size_t i = 0; i < heard.size(); ++i) {
    EXPECT_LE(heard[i].WallNs, after) << i;
    if (i > 0) {
      EXPECT_GE(heard[i].WallNs, heard[i - 1].WallNs) << i;
    }
  }
}
