// Whole slcan runs through the real serial port, against the emulator as
// an slcan adapter on a pseudo-terminal: each reply style, refusals, an
// adapter that is not there, one that is unplugged and comes back, and one
// that passes on a bus at full load.

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <thread>

#include "fault_fixture.h"
#include "os_message.h"
#include "rule_makers.h"
#include "slcan_protocol.h"
#include "status_text.h"

namespace {

using std::chrono::milliseconds;

const std::vector<std::string> kBringUp = {"C\r", "V\r", "S6\r", "O\r"};

class SlcanRun : public FaultFixture {
 protected:
  void StartSlcan(TEmulatorOptions options) {
    options.Kind = TAdapterKind::Slcan;
    StartEmulator(options);
  }
  void StartRun() { FaultFixture::StartRun(akSlcan); }

  // The command lines the adapter received, as text.
  std::vector<std::string> Lines(const TAdapterEmulator& from) const {
    std::vector<std::string> lines;
    for (const TRecordedFrame& f : from.Frames()) lines.emplace_back(f.Bytes.begin(), f.Bytes.end());
    return lines;
  }
  std::vector<std::string> Lines() const { return Lines(*emulator); }
  // The frames of one identifier on the line, in order.
  std::vector<TSlcanFrame> FramesOf(const TAdapterEmulator& from, uint32_t id) const {
    std::vector<TSlcanFrame> frames;
    for (const std::string& line : Lines(from))
      if (std::optional<TSlcanFrame> f = ParseSlcanFrame(line.substr(0, line.size() - 1)); f && f->Id == (id & 0x1FFFFFFFu))
        frames.push_back(*f);
    return frames;
  }
  std::string Errors() const { return ErrorText(*block); }
  uint32_t SentOf(int slot) const { return block->Messages[slot].SentCount.load(); }
};

struct TStyleCase {
  const char* Name;
  TSlcanStyle Replies;
  const char* Learned;
};

void PrintTo(const TStyleCase& c, std::ostream* out) { *out << c.Name; }

class SlcanStyles : public SlcanRun, public ::testing::WithParamInterface<TStyleCase> {};

TEST_P(SlcanStyles, RunFromStartToStopCountsEveryFrameTheAdapterTook) {
  const TStyleCase& c = GetParam();
  AddSlot(0x123, 10, {0x11, 0x22, 0x33});
  AddSlot(0x80000800, 25, {1, 2, 3, 4, 5, 6, 7, 8});
  AddSlot(0x7FF, 5, {0xAB}, false);
  StartSlcan({.LineModel = true, .Replies = c.Replies});
  StartRun();
  ASSERT_TRUE(WaitUntil([&] { return State() == lsExchange && SentOf(1) >= 4; }, kEndBound)) << Errors();
  StopAndWait();

  const std::vector<std::string> lines = Lines();
  ASSERT_GT(lines.size(), kBringUp.size() + 1);
  EXPECT_EQ(std::vector<std::string>(lines.begin(), lines.begin() + 4), kBringUp);
  EXPECT_EQ(lines.back(), "C\r");
  EXPECT_TRUE(emulator->SequenceProblems().empty()) << ::testing::PrintToString(emulator->SequenceProblems());
  EXPECT_EQ(FramesOf(*emulator, 0x123).size(), SentOf(0));
  EXPECT_EQ(FramesOf(*emulator, 0x800).size(), SentOf(1));
  EXPECT_TRUE(FramesOf(*emulator, 0x7FF).empty());
  EXPECT_EQ(std::count(lines.begin(), lines.end(), "t1233112233\r"), SentOf(0));
  EXPECT_EQ(std::count(lines.begin(), lines.end(), "T0000080080102030405060708\r"), SentOf(1));
  EXPECT_EQ(Errors(), "-/-");

  const auto log = LogTexts();
  EXPECT_EQ(log.front(), "Open " + Port() + " Baud=115200(115200) RTO=1000");
  EXPECT_EQ(CountOf(log, c.Learned), 1u);
  EXPECT_EQ(CountOf(log, "SET: BAUD=500000b/s S6"), 1u);
  EXPECT_EQ(CountStarting(log, "TxD(CAN11): 00000123: 11 22 33 "), SentOf(0));
  EXPECT_EQ(CountStarting(log, "TxD(CAN29): 00000800: 01 02 03 04 05 06 07 08 "), SentOf(1));
  EXPECT_EQ(log.back(), "Close " + Port());
}

INSTANTIATE_TEST_SUITE_P(
    Slcan, SlcanStyles,
    ::testing::Values(
        TStyleCase{"z", TSlcanStyle::Queued, "slcan: frames are answered with z; each counts once the adapter has queued it"},
        TStyleCase{"CR", TSlcanStyle::Done, "slcan: frames are answered with CR; each counts once the adapter has taken it"},
        TStyleCase{"none", TSlcanStyle::None, "slcan: frames are not answered; each counts once written to the adapter"}),
    [](const auto& info) { return std::string(info.param.Name); });

// A full queue refuses a frame with BEL: it is not counted, goes out again
// only when it is next due, and the run goes on as a whole.
TEST_F(SlcanRun, AFrameRefusedWithBelIsNotCountedAndGoesAgainWhenNextDue) {
  constexpr uint32_t kPeriod = 30;
  AddTheSlot(kPeriod);
  StartSlcan({.BelEveryNth = 3});
  StartRun();
  ASSERT_TRUE(WaitUntil([&] { return Sent() >= 10; }, kEndBound)) << Errors();
  StopAndWait();
  const std::vector<TRecordedFrame> recorded = emulator->Frames();
  std::vector<int64_t> at;  // when each frame arrived
  for (const TRecordedFrame& f : recorded)
    if (!f.Bytes.empty() && f.Bytes[0] == 't') at.push_back(f.Nanos);
  EXPECT_EQ(Sent(), at.size() - at.size() / 3);
  // Each third frame was refused; the next one came a period later, not at once.
  for (size_t i = 2; i + 1 < at.size(); i += 3)
    EXPECT_GE(at[i + 1] - at[i], int64_t{kPeriod - 5} * 1'000'000) << "frame " << i;
  EXPECT_EQ(Errors(), "adapter refused a frame/-");
  const auto log = LogTexts();
  ExpectEveryCountedFrameLogged(log);
  EXPECT_EQ(CountStarting(log, "Open "), 1u) << "no attempt was given up";
  EXPECT_EQ(CountOf(log, "adapter refused a frame"), 1u) << "logged at the attempt's end";
}

struct TBringUpCase {
  const char* Name;
  TEmulatorOptions Options;
  std::string LastLine;  // of each attempt
  std::string Error;
};

void PrintTo(const TBringUpCase& c, std::ostream* out) { *out << c.Name; }

class SlcanBringUpFaults : public SlcanRun, public ::testing::WithParamInterface<TBringUpCase> {};

TEST_P(SlcanBringUpFaults, TheErrorNamesTheCommandAndTheRunRetries) {
  const TBringUpCase& c = GetParam();
  AddTheSlot(10);
  StartSlcan(c.Options);
  StartRun();
  ASSERT_TRUE(WaitUntil([&] { return CountOf(Lines(), c.LastLine) >= 3; }, kEndBound));
  EXPECT_TRUE(WaitUntil([&] { return Errors() == c.Error + "/-"; }, kEndBound)) << Errors();
  StopAndWait();
  EXPECT_EQ(Sent(), 0u);
  for (const std::string& line : Lines()) EXPECT_NE(line[0], 't') << "no frame before a bring-up ended";
  const auto log = LogTexts();
  EXPECT_GE(CountOf(log, c.Error), 3u) << "each attempt's end";
  EXPECT_EQ(CountOf(log, "--- End Init Adapter ---"), CountStarting(log, "Open ")) << "each shut-down";
}

INSTANTIATE_TEST_SUITE_P(
    Slcan, SlcanBringUpFaults,
    ::testing::Values(TBringUpCase{"BelToO", {.BelTo = {'O'}}, "O\r", "adapter refused O"},
                      TBringUpCase{"BelToS", {.BelTo = {'S'}}, "S6\r", "adapter refused S6"},
                      TBringUpCase{"Silent", {.Silent = true}, "V\r", "no answer to V"}),
    [](const auto& info) { return std::string(info.param.Name); });

// Unplugged in the middle of a run: the lost-line rules, the adapter
// brought up again when it is back, and the frame's counter going on where
// the bus last saw it.
TEST_F(SlcanRun, AnAdapterUnpluggedAndBackGoesOnWithTheCounterWhereItWas) {
  AddTheSlot(20);
  block->Messages[0].Rules.store(PackRules({Counter(2, 0, 8, 0, 255), {}}));
  // Five frames taken, the sixth the device vanishes on.
  StartSlcan({.HangUpAfterFrames = 4 + 6});
  TAdapterEmulator* first = emulator.get();
  StartRun();
  ASSERT_TRUE(emulator->WaitForFrames(1, kEndBound));
  CutPort();
  ASSERT_TRUE(WaitUntil([&] { return first->HungUp(); }, kEndBound));
  ASSERT_TRUE(WaitUntil([&] { return OsError() == static_cast<uint32_t>(ENOENT); }, kEndBound));
  EXPECT_NE(State(), lsExchange);

  Replug({.Kind = TAdapterKind::Slcan});
  ASSERT_TRUE(WaitUntil([&] { return State() == lsExchange && Sent() >= 3; }, kEndBound))
      << "the run did not come back by itself: " << Errors();
  StopAndWait();
  EXPECT_TRUE(emulator->SequenceProblems().empty()) << ::testing::PrintToString(emulator->SequenceProblems());
  EXPECT_EQ(Errors(), "-/-");

  const std::vector<TSlcanFrame> before = FramesOf(*first, kSlotId);
  const std::vector<TSlcanFrame> after = FramesOf(*emulator, kSlotId);
  ASSERT_EQ(before.size(), 6u);
  ASSERT_GE(after.size(), 3u);
  for (size_t i = 0; i < before.size(); ++i) EXPECT_EQ(before[i].Data[2], i);
  // The sixth went unanswered and so did not count: the counter value goes again.
  for (size_t i = 0; i < after.size(); ++i) EXPECT_EQ(after[i].Data[2], 5 + i);
  EXPECT_EQ(Sent(), after.size());
  const auto log = LogTexts();
  EXPECT_EQ(CountOf(log, SystemMessage(EIO)), 1u);
  EXPECT_EQ(CountStarting(log, "Open " + Port()), 2u);
}

// A bus at full load comes in through the adapter all the time: the run
// reads it away, never takes it for an answer, and keeps its schedule.
TEST_F(SlcanRun, ABusAtFullLoadDoesNotHoldTheLinkUp) {
  constexpr uint32_t kPeriod = 10;
  AddTheSlot(kPeriod);
  StartSlcan({.Babble = true});
  StartRun();
  ASSERT_TRUE(WaitUntil([&] { return State() == lsExchange; }, kEndBound)) << Errors();
  const auto start = std::chrono::steady_clock::now();
  std::this_thread::sleep_for(milliseconds(1500));
  StopAndWait();
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  EXPECT_EQ(Errors(), "-/-");
  EXPECT_EQ(FramesOf(*emulator, kSlotId).size(), Sent());
  // A generous half of what the schedule asks for.
  EXPECT_GE(Sent(), static_cast<uint32_t>(seconds * 1000 / (kPeriod + 1) / 2)) << seconds << " s";
  const auto log = LogTexts();
  const std::vector<std::string> passed = LinesStarting(log, "Frames received from the bus and passed over: ");
  ASSERT_EQ(passed.size(), 1u);
  EXPECT_GT(std::stoul(passed[0].substr(passed[0].rfind(' ') + 1)), 1000u);
}

}  // namespace
