// Whole slcan runs that hear the bus, through the real serial port,
// against the emulator's other nodes: every frame the adapter passes on is
// in the run's ring, frame for frame and in order, with and without the
// adapter's time stamps (across their wrap), while the run sends at full
// load between them; and in the CAN log in each of its forms.

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <thread>

#include "bus_frame_makers.h"
#include "candump_text.h"
#include "fault_fixture.h"
#include "frame_log.h"
#include "receive_record.h"
#include "status_text.h"

namespace {

using std::chrono::milliseconds;

// CLOCK_REALTIME less CLOCK_MONOTONIC, in ns: the emulator keeps its
// moments on the one, frames carry the other.
int64_t WallLessMonotonic() {
  timespec wall{}, mono{};
  clock_gettime(CLOCK_REALTIME, &wall);
  clock_gettime(CLOCK_MONOTONIC, &mono);
  return (int64_t{wall.tv_sec} - mono.tv_sec) * 1'000'000'000 + (wall.tv_nsec - mono.tv_nsec);
}

std::vector<std::string> FileLines(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
  }
  return lines;
}

class SlcanHearingRun : public FaultFixture {
 protected:
  void StartHearing(TEmulatorOptions options, TLogFormat format, bool alog = false) {
    options.Kind = TAdapterKind::Slcan;
    StartEmulator(options, &record);
    StartRun(akSlcan, alog, true, format);
  }
  // Runs on for `time`, taking the ring's frames meanwhile, then stops.
  void RunFor(milliseconds time) {
    ASSERT_TRUE(WaitUntil([&] { Collect(); return State() == lsExchange; }, kEndBound)) << ErrorText(*block);
    const auto end = std::chrono::steady_clock::now() + time;
    while (std::chrono::steady_clock::now() < end) {
      Collect();
      std::this_thread::sleep_for(milliseconds(10));
    }
    StopAndWait();
    Collect();
    EXPECT_EQ(reader.Lost(), 0u);
  }
  void Collect() {
    TBusFrame frames[1024];
    for (std::size_t got; (got = reader.Read(frames, std::size(frames))) != 0;)
      for (std::size_t i = 0; i < got; ++i)
        (frames[i].Direction == TBusDirection::Rx ? rx : tx).push_back(frames[i]);
  }
  // The files of the CAN log of its own (candump, ASC), all lines.
  std::vector<std::string> FrameLogLines(const char* extension) const {
    std::vector<std::string> lines;
    for (const auto& e : std::filesystem::directory_iterator(dir.Path()))
      if (e.path().extension() == extension) {
        const std::vector<std::string> more = FileLines(e.path());
        lines.insert(lines.end(), more.begin(), more.end());
      }
    return lines;
  }
  // The frames the adapter passed on are those heard, in order.
  void ExpectHeardFrameForFrame(bool stamped) const {
    const std::vector<TBusFrameSent> sent = emulator->BusFrames();
    ASSERT_EQ(rx.size(), sent.size());
    ASSERT_GT(rx.size(), 0u);
    const int64_t wallLessMono = WallLessMonotonic();
    for (size_t i = 0; i < rx.size(); ++i) {
      SCOPED_TRACE("frame " + std::to_string(i));
      const TSlcanFrame& s = sent[i].Frame;
      const TBusFrame& h = rx[i];
      ASSERT_EQ(h.Frame.CanId, s.Extended ? (s.Id | 0x80000000u) : s.Id);
      ASSERT_EQ(h.Frame.Length, s.Length);
      ASSERT_EQ((h.Marks & kBusRemote) != 0, s.Remote);
      ASSERT_TRUE(s.Remote || std::equal(s.Data.begin(), s.Data.begin() + s.Length, h.Frame.Data));
      ASSERT_EQ((h.Marks & kBusStamped) != 0, stamped);
      // On the bus when the emulator put it there, give or take the
      // stamp's millisecond; never later than a generous read.
      const int64_t late = h.WallNs - (sent[i].Nanos + wallLessMono);
      EXPECT_GE(late, -2'000'000);
      EXPECT_LE(late, 500'000'000);
      ASSERT_TRUE(!stamped || i == 0 || h.WallNs >= rx[i - 1].WallNs);
    }
  }

  // The command lines the adapter received, as text.
  std::vector<std::string> Lines() const {
    std::vector<std::string> lines;
    for (const TRecordedFrame& f : emulator->Frames()) lines.emplace_back(f.Bytes.begin(), f.Bytes.end());
    return lines;
  }

  TReceiveRecord record;
  TBusRingReader reader{record.Ring};
  std::vector<TBusFrame> rx, tx;
};

struct TFullLoadCase {
  const char* Name;
  bool Stamps;
  int StampStartMs;
};

void PrintTo(const TFullLoadCase& c, std::ostream* out) { *out << c.Name; }

class SlcanHearingFullLoad : public SlcanHearingRun, public ::testing::WithParamInterface<TFullLoadCase> {};

TEST_P(SlcanHearingFullLoad, EveryFramePassedOnIsHeardInOrderBetweenTheRunsOwnAtFullLoad) {
  const TFullLoadCase& c = GetParam();
  AddTheSlot(0);  // as fast as the adapter answers
  StartHearing({.Babble = true, .TimeStamps = c.Stamps, .StampStartMs = c.StampStartMs}, TLogFormat::Candump);
  RunFor(milliseconds(1600));
  EXPECT_EQ(ErrorText(*block), "-/-");
  EXPECT_EQ(record.Ability.load(), TReceiveAbility::Receiving);
  ExpectHeardFrameForFrame(c.Stamps);
  if (c.Stamps) {
    const std::vector<TBusFrameSent> sent = emulator->BusFrames();
    EXPECT_TRUE(std::adjacent_find(sent.begin(), sent.end(), [](const TBusFrameSent& a, const TBusFrameSent& b) {
                  return *b.Frame.Stamp < *a.Frame.Stamp;
                }) != sent.end())
        << "the stamps wrapped during the run";
  }
  // The run's own, confirmed, between them.
  EXPECT_GT(Sent(), 100u);
  EXPECT_EQ(tx.size(), Sent());
  std::vector<std::string> commands = Lines();
  const auto frames = std::count(commands.begin(), commands.end(), "t1233112233\r");
  commands.erase(std::remove(commands.begin(), commands.end(), "t1233112233\r"), commands.end());
  EXPECT_EQ(static_cast<uint32_t>(frames), Sent());
  EXPECT_EQ(commands, (std::vector<std::string>{"C\r", "V\r", "S6\r", "O\r", "F\r", "C\r"}));

  // The CAN log: every line marked; the heard frames as they were heard.
  const std::vector<std::string> log = FrameLogLines(".log");
  std::vector<std::string> received, sentLines;
  for (const std::string& line : log) {
    ASSERT_TRUE(line.ends_with(" R") || line.ends_with(" T")) << line;
    (line.ends_with(" R") ? received : sentLines).push_back(line + "\n");
  }
  ASSERT_EQ(received.size(), rx.size());
  for (size_t i = 0; i < rx.size(); ++i) ASSERT_EQ(received[i], CandumpFrameText(rx[i], "adapter", true)) << i;
  EXPECT_EQ(sentLines.size(), Sent());
  for (const std::string& line : sentLines) ASSERT_NE(line.find(" adapter 123#112233 T"), std::string::npos) << line;
}

INSTANTIATE_TEST_SUITE_P(Slcan, SlcanHearingFullLoad,
                         ::testing::Values(TFullLoadCase{"WithoutStamps", false, 0},
                                           TFullLoadCase{"StampedAcrossTheWrap", true, 59000}),
                         [](const auto& info) { return std::string(info.param.Name); });

struct TFormatCase {
  const char* Name;
  TLogFormat Format;
  const char* Extension;
  // The log's line for each of the two frames of the bus, and for the
  // run's own: what it holds (after its time).
  std::vector<std::string> Lines;
};

void PrintTo(const TFormatCase& c, std::ostream* out) { *out << c.Name; }

class SlcanHearingLogs : public SlcanHearingRun, public ::testing::WithParamInterface<TFormatCase> {};

TEST_P(SlcanHearingLogs, TheCanLogHoldsTheHeardFramesBesideTheRunsOwn) {
  const TFormatCase& c = GetParam();
  TSlcanFrame remote = SlcanFrameOf(0x12345678, {}, true);
  remote.Remote = true;
  remote.Length = 2;
  AddTheSlot(20);
  StartHearing({.BusFrames = {{SlcanFrameOf(0x7FF, {0x11, 0x22}), 10}, {remote, 40}}}, c.Format, c.Format == TLogFormat::Pellarin);
  RunFor(milliseconds(500));
  EXPECT_EQ(ErrorText(*block), "-/-");
  ExpectHeardFrameForFrame(false);
  const std::vector<std::string> log = c.Format == TLogFormat::Pellarin ? LogTexts() : FrameLogLines(c.Extension);
  const auto count = [&](const std::string& piece) {
    return static_cast<size_t>(
        std::count_if(log.begin(), log.end(), [&](const std::string& l) { return l.ends_with(piece); }));
  };
  const auto of = [&](uint32_t id) {
    return static_cast<size_t>(std::count_if(rx.begin(), rx.end(), [id](const TBusFrame& f) { return f.Frame.CanId == id; }));
  };
  EXPECT_GT(of(0x7FF), 20u);
  EXPECT_EQ(count(c.Lines[0]), of(0x7FF));
  EXPECT_EQ(count(c.Lines[1]), of(0x92345678));
  EXPECT_EQ(count(c.Lines[2]), Sent());
}

INSTANTIATE_TEST_SUITE_P(
    Slcan, SlcanHearingLogs,
    ::testing::Values(TFormatCase{"Pellarin",
                                  TLogFormat::Pellarin,
                                  ".log",
                                  {"RxD(CAN11): 000007FF: 11 22 ", "RxD(RTR29): 12345678: DLC 2",
                                   "TxD(CAN11): 00000123: 11 22 33 "}},
                      TFormatCase{"Candump", TLogFormat::Candump, ".log",
                                  {" adapter 7FF#1122 R", " adapter 12345678#R2 R", " adapter 123#112233 T"}},
                      TFormatCase{"Asc",
                                  TLogFormat::Asc,
                                  ".asc",
                                  {" 1  7FF             Rx   d 2 11 22", " 1  12345678x       Rx   r 2",
                                   " 1  123             Tx   d 3 11 22 33"}}),
    [](const auto& info) { return std::string(info.param.Name); });

TEST_F(SlcanHearingRun, TheAdaptersStatusFlagsReachTheStatusAndAnAdapterWithoutFIsFine) {
  AddTheSlot(20);
  StartHearing({.StatusFlags = 0x20}, TLogFormat::Pellarin, true);
  ASSERT_TRUE(WaitUntil([&] { return record.Status.AdapterFlagsKnown.load(); }, kEndBound));
  EXPECT_EQ(record.Status.AdapterFlags.load(), 0x20);
  RunFor(milliseconds(1300));
  EXPECT_TRUE(emulator->SequenceProblems().empty()) << ::testing::PrintToString(emulator->SequenceProblems());
  const std::vector<std::string> lines = Lines();
  EXPECT_GE(std::count(lines.begin(), lines.end(), "F\r"), 2) << "after O, and a second later";
  EXPECT_EQ(CountOf(LogTexts(), "slcan: status flags F20: error-passive"), 1u) << "said when they change";
}

TEST_F(SlcanHearingRun, AnAdapterThatRefusesFRunsAsAnother) {
  AddTheSlot(20);
  StartHearing({.BelTo = {'F'}}, TLogFormat::Pellarin, true);
  RunFor(milliseconds(1300));
  EXPECT_EQ(ErrorText(*block), "-/-");
  EXPECT_GT(Sent(), 20u);
  const std::vector<std::string> lines = Lines();
  EXPECT_EQ(std::count(lines.begin(), lines.end(), "F\r"), 1);
  EXPECT_EQ(CountOf(LogTexts(), "slcan: the adapter does not tell its status flags (F); they are not asked again"), 1u);
  EXPECT_FALSE(record.Status.AdapterFlagsKnown.load());
}

}  // namespace
