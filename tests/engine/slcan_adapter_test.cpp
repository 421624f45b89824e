// The slcan driver on a scripted line: the bring-up's commands, the reply
// styles it finds by itself, refusals, frames from the bus, late answers.

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <map>
#include <string>

#include "slcan_adapter.h"
#include "slcan_harness.h"
#include "status_text.h"

namespace {

const Texts kBringUp = {"C\r", "V\r", "S6\r", "O\r"};

}  // namespace

TEST(SlcanLine, TheLineRuns115200RawWithDtrAndRtsHighAndNoPulse) {
  WorkerHarness h(SlcanParams());
  h.W->Port.reset();
  h.W->OpenPort();
  ASSERT_EQ(h.Block->OsError.load(), 0u);
  const auto set = h.Adapter->CallsOf(FakeCallKind::SetState);
  ASSERT_EQ(set.size(), 1u);
  EXPECT_EQ(set[0].Settings.BaudRate, 115200u);
  EXPECT_EQ(set[0].Settings.ByteSize, 8);
  EXPECT_EQ(set[0].Settings.Parity, 0);
  EXPECT_EQ(set[0].Settings.StopBits, 0);
  EXPECT_EQ(set[0].Settings.Flags, kFlagBinary | kFlagDtrHigh | kFlagRtsHigh);
  EXPECT_TRUE(h.Adapter->CallsOf(FakeCallKind::Escape).empty());
  EXPECT_EQ(h.LogTexts().front(), "Open ttyFAKE0 Baud=115200(115200) RTO=1000");
}

TEST(SlcanBringUp, ClosesAsksTheVersionSetsTheRateAndOpens) {
  SlcanHarness h;
  EXPECT_TRUE(h.W->InitAdapter());
  EXPECT_EQ(h.Written(), kBringUp);
  EXPECT_EQ(h.Errors(), "-/-");
  EXPECT_TRUE(h.Logged("SET: BAUD=500000b/s S6"));
  const Texts texts = h.LogTexts();
  EXPECT_EQ(texts.front(), "--- Start Init Adapter ---");
  EXPECT_EQ(texts.back(), "--- End Init Adapter ---");
  EXPECT_TRUE(h.Logged("TxD: 56 0D "));
  EXPECT_TRUE(h.Logged("RxD: 56 31 30 31 33 0D "));
}

TEST(SlcanBringUp, EveryRateOfTheProtocolGetsItsCode) {
  const std::pair<uint32_t, const char*> rates[] = {
      {10000, "S0\r"},  {20000, "S1\r"},  {50000, "S2\r"},  {100000, "S3\r"},  {125000, "S4\r"},
      {250000, "S5\r"}, {500000, "S6\r"}, {800000, "S7\r"}, {1000000, "S8\r"},
  };
  for (const auto& [rate, command] : rates) {
    SlcanHarness h(SlcanParams(rate));
    ASSERT_TRUE(h.W->InitAdapter()) << rate;
    EXPECT_EQ(h.Written()[2], command) << rate;
  }
}

TEST(SlcanBringUp, StatusNamesTheKind) {
  SlcanHarness h;
  h.Block->AdapterKind = akSlcan;
  h.Block->State.store(lsAdapterInit);
  EXPECT_EQ(StatusText(*h.Block), "slcan initialization");
}

TEST(SlcanBringUp, BelToCIsNoError) {
  SlcanHarness h;
  h.Script.Answers['C'] = "\a";
  EXPECT_TRUE(h.W->InitAdapter());
  EXPECT_EQ(h.Written(), kBringUp);
  EXPECT_EQ(h.Errors(), "-/-");
}

TEST(SlcanBringUp, CommandsThatFailEndTheBringUpNamingTheCommand) {
  struct Case {
    const char* name;
    char letter;
    std::string answer;
    uint32_t canBaud;
    Texts written;
    std::string errors;
  };
  const Case cases[] = {
      {"BEL to S", 'S', "\a", 500000, {"C\r", "V\r", "S6\r"}, "adapter refused S6/-"},
      {"BEL to O", 'O', "\a", 250000, {"C\r", "V\r", "S5\r", "O\r"}, "adapter refused O/-"},
      {"V unanswered", 'V', "", 500000, {"C\r", "V\r"}, "no answer to V/-"},
      {"no S code", 'x', "", 300000, {"C\r", "V\r"}, "no S code for 300000 b/s/-"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SlcanHarness h(SlcanParams(c.canBaud));
    h.Script.Answers[c.letter] = c.answer;
    EXPECT_FALSE(h.W->InitAdapter());
    EXPECT_EQ(h.Written(), c.written);
    EXPECT_EQ(h.Errors(), c.errors);
    // A shut-down leaves the error for the operator.
    h.W->ShutdownAdapter();
    EXPECT_EQ(h.Written().back(), "C\r");
    EXPECT_EQ(h.Errors(), c.errors);
  }
}

TEST(SlcanBringUp, AnAdapterThatAnswersOnlyVComesUp) {
  SlcanHarness h;
  h.Script.Answers = {{'V', "V1013\r"}, {'C', ""}, {'S', ""}, {'O', ""}};
  EXPECT_TRUE(h.W->InitAdapter());
  EXPECT_EQ(h.Written(), kBringUp);
}

TEST(SlcanBringUp, StopBeforeOSendsNoO) {
  SlcanHarness h;
  h.Block->Command.store(cmdAlive);
  EXPECT_FALSE(h.W->InitAdapter());
  EXPECT_EQ(h.Written(), (Texts{"C\r", "V\r", "S6\r"}));
}

TEST(SlcanFrames, FramesGoOutInUpperCaseWithTheIdentifiersForm) {
  struct Case {
    uint32_t id;
    std::vector<uint8_t> data;
    std::string line;
  };
  const Case cases[] = {
      {0x123, {0x11, 0x22, 0x33}, "t1233112233\r"},
      {0x7FF, {0xDE, 0xAD, 0xBE, 0xEF}, "t7FF4DEADBEEF\r"},
      {0x800, {}, "T000008000\r"},
      {0x80000123, {0xAB}, "T000001231AB\r"},
      {0x9FFFFFFF, {1, 2, 3, 4, 5, 6, 7, 8}, "T1FFFFFFF80102030405060708\r"},
      {0x0AB, {}, "t0AB0\r"},
  };
  SlcanHarness h;
  ASSERT_TRUE(h.W->InitAdapter());
  for (const Case& c : cases) EXPECT_TRUE(h.Send(c.id, c.data)) << c.line;
  const Texts written = h.Written();
  ASSERT_EQ(written.size(), kBringUp.size() + std::size(cases));
  for (size_t i = 0; i < std::size(cases); ++i) EXPECT_EQ(written[kBringUp.size() + i], cases[i].line);
}

TEST(SlcanFrames, TheStyleIsFoundFromTheFirstAnswer) {
  struct Case {
    const char* name;
    std::string answer;
    std::string learned;
    bool laterSilenceCounts;  // a frame left unanswered afterwards still counts
  };
  const Case cases[] = {
      {"z", "z\r", "slcan: frames are answered with z; each counts once the adapter has queued it", false},
      {"CR", "\r", "slcan: frames are answered with CR; each counts once the adapter has taken it", false},
      {"none", "", "slcan: frames are not answered; each counts once written to the adapter", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SlcanHarness h;
    ASSERT_TRUE(h.W->InitAdapter());
    h.Script.FrameAnswer = c.answer;
    EXPECT_TRUE(h.Send(0x123, {1}));
    EXPECT_TRUE(h.Send(0x124, {2}));
    EXPECT_TRUE(h.Logged(c.learned));
    EXPECT_EQ(h.Errors(), "-/-");
    h.Script.FrameAnswer = "";
    EXPECT_EQ(h.Send(0x125, {3}), c.laterSilenceCounts);
    EXPECT_EQ(h.Errors(), c.laterSilenceCounts ? "-/-" : "no answer to a frame/-");
  }
}

TEST(SlcanFrames, AFrameRefusedWithBelIsNotConfirmedAndTheNextOneIs) {
  SlcanHarness h;
  ASSERT_TRUE(h.W->InitAdapter());
  h.Script.FrameAnswer = "\a";
  EXPECT_FALSE(h.Send(0x123, {1}));
  EXPECT_EQ(h.Errors(), "adapter refused a frame/-");
  h.Script.FrameAnswer = "z\r";
  EXPECT_TRUE(h.Send(0x123, {1}));
  EXPECT_TRUE(h.Logged("slcan: frames are answered with z; each counts once the adapter has queued it"));
}

TEST(SlcanFrames, FramesFromTheBusAreNeverTakenForAnAnswer) {
  // Received frames of every form, some with a time stamp, around the answer.
  const std::string bus = "t1230\rT0000012821122\rr1232\rR000001230\rt12320011A1B2\rT1FFFFFFF0EA5F\r";
  SlcanHarness h;
  ASSERT_TRUE(h.W->InitAdapter());
  h.Script.FrameAnswer = bus + "z\r" + bus;
  EXPECT_TRUE(h.Send(0x100, {1}));
  // Only bus frames after the next one: it is not answered, and so not
  // confirmed, although the line was full of frame lines.
  h.Script.FrameAnswer = bus;
  EXPECT_FALSE(h.Send(0x100, {1}));
  EXPECT_EQ(h.Errors(), "no answer to a frame/-");
}

TEST(SlcanFrames, BusFramesBeforeTheFirstAnswerDoNotMakeAStyle) {
  SlcanHarness h;
  ASSERT_TRUE(h.W->InitAdapter());
  h.Script.FrameAnswer = "t1230\rt1230\r";
  EXPECT_TRUE(h.Send(0x100, {1}));
  EXPECT_TRUE(h.Logged("slcan: frames are not answered; each counts once written to the adapter"));
}

TEST(SlcanFrames, AnAnswerThatCameTooLateConfirmsNoLaterFrame) {
  SlcanHarness h;
  ASSERT_TRUE(h.W->InitAdapter());
  ASSERT_TRUE(h.Send(0x100, {1}));  // z: the adapter answers frames
  h.Script.FrameAnswer = "";
  EXPECT_FALSE(h.Send(0x100, {2}));
  h.Adapter->Serve(B("z\r"));  // its answer, after the bound
  EXPECT_FALSE(h.Send(0x100, {3}));
}

TEST(SlcanFrames, ALateAnswerTeachesThatTheAdapterAnswersAfterAll) {
  SlcanHarness h;
  ASSERT_TRUE(h.W->InitAdapter());
  h.Script.FrameAnswer = "";
  ASSERT_TRUE(h.Send(0x100, {1}));  // taken for an adapter that answers no frame
  h.Adapter->Serve(B("z\r"));
  h.Script.FrameAnswer = "z\r";
  EXPECT_TRUE(h.Send(0x100, {2}));
  EXPECT_TRUE(h.Logged("slcan: frames are answered with z; each counts once the adapter has queued it"));
  h.Script.FrameAnswer = "";
  EXPECT_FALSE(h.Send(0x100, {3}));
}

TEST(SlcanFrames, AnswersInPiecesAndWithLineFeedsAreRead) {
  SlcanHarness h;
  ASSERT_TRUE(h.W->InitAdapter());
  h.Adapter->SetResponder([](const std::vector<uint8_t>&) -> std::optional<FakeReply> {
    return FakeReply::Trickle(B("\nt12"), {{5, B("30\r")}, {5, B("z")}, {5, B("\r\n")}});
  });
  EXPECT_TRUE(h.Send(0x100, {1}));
  EXPECT_EQ(h.Errors(), "-/-");
}

TEST(SlcanFrames, ALineThatIsGoneEndsTheFrameWithItsError) {
  SlcanHarness h;
  ASSERT_TRUE(h.W->InitAdapter());
  h.Adapter->FailCall(FakeCallKind::Write, EIO);
  EXPECT_FALSE(h.Send(0x100, {1}));
  EXPECT_TRUE(h.W->LineLost);
  EXPECT_EQ(h.Block->OsError.load(), static_cast<uint32_t>(EIO));
  // Nothing more reaches an adapter whose line is gone.
  const size_t written = h.Adapter->FrameCount();
  h.W->ShutdownAdapter();
  EXPECT_EQ(h.Adapter->FrameCount(), written);
}

TEST(SlcanFrames, ShutDownClosesTheChannelAndKeepsTheRunsError) {
  SlcanHarness h;
  ASSERT_TRUE(h.W->InitAdapter());
  h.Script.FrameAnswer = "\a";
  EXPECT_FALSE(h.Send(0x100, {1}));
  h.W->ShutdownAdapter();
  EXPECT_EQ(h.Written().back(), "C\r");
  EXPECT_EQ(h.Errors(), "adapter refused a frame/-");
  EXPECT_EQ(h.LogTexts().back(), "--- End Init Adapter ---");
}

TEST(SlcanErrors, CommandsPackIntoTheArgumentAndBack) {
  for (const char* command : {"O", "S6", "V", "t"}) EXPECT_EQ(UnpackCommand(PackCommand(command)), command);
}
