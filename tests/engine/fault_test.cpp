// Whole runs against an adapter that misbehaves, through the real serial
// port on a pseudo-terminal.  Whatever the fault, a run must count only
// frames whose echo it read, keep every log line, show the failure in the
// link block as the window reads it, and still end on Stop and on a close.

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <fstream>
#include <thread>

#include "fault_fixture.h"
#include "os_message.h"

namespace {

using std::chrono::milliseconds;
using TClock = std::chrono::steady_clock;

int64_t MsSince(TClock::time_point from) {
  return std::chrono::duration_cast<milliseconds>(TClock::now() - from).count();
}

uint32_t U32(int error) { return static_cast<uint32_t>(error); }

// The texts of the frames at even places: those an adapter that answers
// every other command echoes.
std::vector<std::string> EveryOther(const std::vector<std::string>& texts) {
  std::vector<std::string> out;
  for (size_t i = 0; i < texts.size(); i += 2) out.push_back(texts[i]);
  return out;
}

// ---------------------------------------------------------------------------
// The adapter hangs up (unplugged, reset, its line closed).  The attempt
// ends as a failed one does, and the run tries the port again every 300 ms
// until the adapter is back or the operator stops.

struct THangUpCase {
  const char* Name;
  bool OnFrameCount;  // else the test pulls the plug while frames flow
};

void PrintTo(const THangUpCase& c, std::ostream* out) { *out << c.Name; }

class FaultHangUpInExchange : public FaultFixture, public ::testing::WithParamInterface<THangUpCase> {};

TEST_P(FaultHangUpInExchange, TheAttemptEndsAndOnlyEchoedFramesCount) {
  const THangUpCase& c = GetParam();
  AddTheSlot(20);
  TEmulatorOptions options;
  // Four bring-up commands, five echoed CAN frames, and the sixth the
  // device vanishes on.
  if (c.OnFrameCount) options.HangUpAfterFrames = 4 + 6;
  StartEmulator(options);
  StartRun();
  // The adapter never comes back: every open from now on finds nothing.
  ASSERT_TRUE(WaitForCodes(1));
  CutPort();
  if (!c.OnFrameCount) {
    ASSERT_TRUE(WaitUntil([&] { return Sent() >= 3; }, kEndBound));
    emulator->HangUp();
  }
  ASSERT_TRUE(WaitUntil([&] { return emulator->HungUp(); }, kEndBound));

  // The run goes on wanting the port: it is opened again and again.
  ASSERT_TRUE(WaitUntil([&] { return OsError() == U32(ENOENT); }, kEndBound));
  const uint32_t sent = Sent();
  std::this_thread::sleep_for(milliseconds(700));
  EXPECT_NE(State(), lsExchange);
  EXPECT_EQ(Sent(), sent) << "a frame counted after the device vanished";
  EXPECT_EQ(LinkError(), 0u) << "a line that is gone is no unechoed frame";

  const TClock::time_point stopped = TClock::now();
  if (c.OnFrameCount) {
    StopAndWait();
    EXPECT_LT(MsSince(stopped), 2000) << "Stop took long while the adapter was away";
  } else {
    CloseAndWait();
  }
  EXPECT_EQ(State(), lsIdle);
  EXPECT_EQ(OsError(), U32(ENOENT));

  const TCodes codes = Codes();
  ASSERT_GE(codes.size(), kOstrikBringUp.size());
  EXPECT_EQ(TCodes(codes.begin(), codes.begin() + 4), kOstrikBringUp);
  const size_t canFrames = CountCode(codes, kCanCode);
  EXPECT_EQ(codes.size(), 4 + canFrames) << "nothing reaches a vanished device, not even the shut-down";
  const auto log = LogTexts();
  const std::vector<std::string> sentTexts = FrameTexts();
  if (c.OnFrameCount) {
    EXPECT_EQ(canFrames, 6u);
    EXPECT_EQ(Sent(), 5u);
    EXPECT_EQ(FrameTextsOf(log, "RxD: "), std::vector<std::string>(sentTexts.begin(), sentTexts.end() - 1));
  } else {
    // Only the frame on the line when the plug was pulled may have gone
    // without its echo.
    EXPECT_LE(Sent(), canFrames);
    EXPECT_GE(Sent() + 1, canFrames);
  }

  ASSERT_FALSE(log.empty());
  EXPECT_EQ(log.front().rfind("Open " + Port() + " Baud=", 0), 0u) << log.front();
  EXPECT_EQ(CountStarting(log, "Open "), 1u);
  EXPECT_EQ(log.back(), "Close " + Port());
  ExpectEveryCountedFrameLogged(log);
  EXPECT_EQ(CountOf(log, "RxD: 60 07 24 0C 00 00 11 22 33 "), Sent());
  // Every frame that reached the device was logged before it went out.
  const std::vector<std::string> txd = FrameTextsOf(log, "TxD: ");
  ASSERT_GE(txd.size(), sentTexts.size());
  EXPECT_EQ(std::vector<std::string>(txd.begin(), txd.begin() + static_cast<long>(sentTexts.size())), sentTexts);
  EXPECT_EQ(CountOf(log, "TxD error"), 0u);
  // The lost line's error and its close end the first attempt; every
  // later attempt finds no device.
  const auto lost = std::find(log.begin(), log.end(), SystemMessage(EIO));
  ASSERT_NE(lost, log.end());
  EXPECT_EQ(CountOf(log, SystemMessage(EIO)), 1u);
  ASSERT_LT(lost + 1, log.end());
  EXPECT_EQ(lost[1], "Close " + Port());
  const size_t retries = CountOf(log, SystemMessage(ENOENT));
  EXPECT_GE(retries, 2u);
  EXPECT_EQ(CountOf(log, "Close " + Port()), retries + 1);
}

INSTANTIATE_TEST_SUITE_P(Fault, FaultHangUpInExchange,
                         ::testing::Values(THangUpCase{"OnTheSixthFrame", true}, THangUpCase{"WhileFramesFlow", false}),
                         [](const auto& info) { return info.param.Name; });

class FaultHangUp : public FaultFixture {};

TEST_F(FaultHangUp, AnAdapterThatComesBackUnderItsNameIsBroughtUpAgainWithoutStop) {
  AddTheSlot(20);
  // Five CAN frames echoed, the sixth the device vanishes on.
  StartEmulator({.HangUpAfterFrames = 4 + 6});
  TAdapterEmulator* first = emulator.get();
  StartRun();
  ASSERT_TRUE(WaitForCodes(1));
  CutPort();
  ASSERT_TRUE(WaitUntil([&] { return first->HungUp(); }, kEndBound));
  ASSERT_TRUE(WaitUntil([&] { return OsError() == U32(ENOENT); }, kEndBound));
  std::this_thread::sleep_for(milliseconds(700));
  EXPECT_NE(State(), lsExchange);

  Replug({});
  ASSERT_TRUE(WaitUntil([&] { return State() == lsExchange && Sent() >= 3; }, kEndBound))
      << "the run did not come back by itself";
  EXPECT_EQ(OsError(), 0u);
  EXPECT_EQ(LinkError(), 0u);
  StopAndWait();

  // The first line: a bring-up and frames, no shut-down.  The new line: a
  // bring-up of its own, frames, and the shut-down that Stop asks for.
  const std::vector<TRecordedFrame> before = first->Frames();
  ASSERT_EQ(before.size(), 4u + 6u);
  EXPECT_EQ(before[3].Bytes, (TCodes{0x52, 0x00}));
  const TCodes after = Codes();
  ASSERT_GE(after.size(), 4u + 3u);
  EXPECT_EQ(TCodes(after.begin(), after.begin() + 4), kOstrikBringUp);
  EXPECT_EQ(TCodes(after.end() - 3, after.end()), (TCodes{0x55, 0x53, 0x52}));
  EXPECT_TRUE(emulator->SequenceProblems().empty());
  // The count starts again with the new bring-up and holds exactly what the
  // new line echoed.
  EXPECT_EQ(Sent(), CountCode(after, kCanCode));

  const auto log = LogTexts();
  EXPECT_EQ(CountOf(log, SystemMessage(EIO)), 1u);
  EXPECT_GE(CountOf(log, SystemMessage(ENOENT)), 2u);
  EXPECT_EQ(CountStarting(log, "Open " + Port() + " Baud="), 2u);
  EXPECT_EQ(CountOf(log, "--- Start Init Adapter ---"), 2u);
  EXPECT_EQ(CountOf(log, "TxD error"), 0u);
  EXPECT_EQ(log.back(), "Close " + Port());
  EXPECT_EQ(CountOf(log, kClogLine), 5u + Sent()) << "every echoed frame of both lines is logged";
}

// Nothing is sent (every frame switched off, or only slow ones), so no
// write or read can find the line gone: the sleeping loop itself must see
// the hang-up, and the run retries the port as after a lost exchange.
class FaultIdleHangUp : public FaultFixture, public ::testing::WithParamInterface<bool> {};

TEST_P(FaultIdleHangUp, AVanishedAdapterIsNoticedWhileNoFrameIsDue) {
  const bool slow = GetParam();
  AddSlot(kSlotId, slow ? 3600000 : 10, {0x11, 0x22, 0x33}, slow);
  StartEmulator({});
  StartRun();
  ASSERT_TRUE(WaitUntil([&] { return State() == lsExchange; }, kEndBound));
  std::this_thread::sleep_for(milliseconds(100));
  CutPort();
  const TClock::time_point pulled = TClock::now();
  emulator->HangUp();
  ASSERT_TRUE(WaitUntil([&] { return OsError() != 0 && State() != lsExchange; }, kEndBound))
      << "the vanished adapter went unnoticed";
  EXPECT_LT(MsSince(pulled), 2000);
  StopAndWait();
  EXPECT_EQ(Sent(), 0u);
  EXPECT_EQ(CountCode(Codes(), kCanCode), 0u);
  const auto log = LogTexts();
  EXPECT_EQ(CountOf(log, SystemMessage(EIO)), 1u) << "the lost line's error ends the first attempt";
  EXPECT_GE(CountOf(log, SystemMessage(ENOENT)), 1u) << "the run retried the port";
}

INSTANTIATE_TEST_SUITE_P(Fault, FaultIdleHangUp, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "OneFrameAnHour" : "EveryFrameSwitchedOff"; });

TEST_F(FaultHangUp, DuringBringUpTheRunRetriesAboutThreeTimesASecondUntilStop) {
  AddTheSlot(20);
  // 52h is echoed; the device vanishes while the worker waits for the
  // echo of 55h, which never comes anyway.
  StartEmulator({.NeverEcho = {0x55}});
  StartRun();
  ASSERT_TRUE(WaitForCodes(2));
  CutPort();
  emulator->HangUp();
  // The first attempt ends on its failed writes; the next ones cannot open.
  ASSERT_TRUE(WaitUntil([&] { return OsError() == U32(ENOENT); }, kEndBound));
  const TClock::time_point retrying = TClock::now();
  std::this_thread::sleep_for(milliseconds(1000));
  EXPECT_EQ(OsError(), U32(ENOENT));
  EXPECT_EQ(LinkError(), 0u);
  EXPECT_NE(State(), lsAdapterInit);
  EXPECT_NE(State(), lsExchange);
  StopAndWait();
  const int64_t retryMs = MsSince(retrying);

  EXPECT_EQ(State(), lsIdle);
  EXPECT_EQ(Codes(), (TCodes{0x52, 0x55}));
  EXPECT_EQ(Sent(), 0u);

  const auto log = LogTexts();
  ASSERT_FALSE(log.empty());
  EXPECT_EQ(log.back(), "Close " + Port());
  EXPECT_EQ(CountStarting(log, "Open "), 1u);
  // The first attempt ended on the lost line: its error, no unechoed command.
  EXPECT_EQ(CountOf(log, SystemMessage(EIO)), 1u);
  EXPECT_EQ(CountOf(log, "TxD error"), 0u);
  const size_t attempts = CountOf(log, "Close " + Port());
  const size_t retries = CountOf(log, SystemMessage(ENOENT));
  EXPECT_EQ(retries + 1, attempts);
  EXPECT_GE(retries, 2u);
  EXPECT_LE(static_cast<int64_t>(retries), retryMs / 300 + 2) << "retried faster than every 300 ms";
}

// ---------------------------------------------------------------------------
// The adapter babbles.  There is no resynchronisation: the reader takes
// whatever byte comes next as a code and the one after it as a length.

class FaultBabble : public FaultFixture {};

TEST_F(FaultBabble, NoiseIsReadAsFramesButNothingCountsThatWasNotSent) {
  AddTheSlot(10);
  StartEmulator({.Babble = true, .Seed = 7});
  StartRun();
  std::this_thread::sleep_for(milliseconds(1500));
  Stop();
  // On a line that never falls quiet an exchange takes seconds (see the
  // disabled case below); only the end of the noise ends it in good time.
  emulator->HangUp();
  ASSERT_TRUE(WaitUntil([&] { return RunEnded(); }, kEndBound));
  EXPECT_EQ(State(), lsIdle);

  EXPECT_LE(Sent(), CountCode(Codes(), kCanCode));
  const auto log = LogTexts();
  ASSERT_FALSE(log.empty());
  EXPECT_EQ(log.back(), "Close " + Port());
  ExpectEveryCountedFrameLogged(log);
  // Every frame the device got was logged, in order; once it had vanished,
  // at most three more failed to go out: the bring-up's next command and
  // the shut-down's 55h and 53h.
  const std::vector<std::string> sentTexts = FrameTexts();
  const std::vector<std::string> txd = FrameTextsOf(log, "TxD: ");
  ASSERT_GE(txd.size(), sentTexts.size());
  EXPECT_LE(txd.size(), sentTexts.size() + 3);
  EXPECT_EQ(std::vector<std::string>(txd.begin(), txd.begin() + static_cast<long>(sentTexts.size())), sentTexts);
}

// On a line that never falls quiet every reply attempt could run on for up
// to 257 bytes of noise at 100 ms each; the frame's time bound keeps an
// exchange near a second, so Stop still ends the run in good time.
TEST_F(FaultBabble, StopEndsTheRunInGoodTimeWhileTheLineBabbles) {
  AddTheSlot(10);
  StartEmulator({.Babble = true, .Seed = 7});
  StartRun();
  std::this_thread::sleep_for(milliseconds(1000));
  const TClock::time_point stop = TClock::now();
  Stop();
  EXPECT_TRUE(WaitUntil([&] { return RunEnded(); }, kEndBound)) << "Stop took " << MsSince(stop) << " ms";
}

// ---------------------------------------------------------------------------
// The adapter echoes late.  Each reply read waits 100 ms for its first
// byte, six times per command.

class FaultSlowEcho : public FaultFixture {};

TEST_F(FaultSlowEcho, EchoAfter150msIsTakenInTheSecondWaitAndCounted) {
  AddTheSlot(10);
  StartEmulator({.EchoDelayMs = 150});
  StartRun();
  ASSERT_TRUE(WaitUntil([&] { return Sent() >= 3; }, kEndBound));
  EXPECT_EQ(State(), lsExchange);
  EXPECT_EQ(LinkError(), 0u);
  StopAndWait();
  EXPECT_EQ(State(), lsIdle);
  EXPECT_EQ(OsError(), 0u);
  EXPECT_EQ(LinkError(), 0u);

  const auto frames = emulator->Frames();
  const TCodes codes = Codes();
  ASSERT_GT(codes.size(), 7u);
  EXPECT_EQ(TCodes(codes.begin(), codes.begin() + 4), kOstrikBringUp);
  EXPECT_EQ(TCodes(codes.end() - 3, codes.end()), (TCodes{0x55, 0x53, 0x52}));
  EXPECT_EQ(Sent(), CountCode(codes, kCanCode));
  // A command goes out only after the echo of the one before, which the
  // adapter sends 150 ms after it took that command: the rate is the echo's.
  for (size_t i = 1; i < frames.size(); ++i)
    EXPECT_GE(frames[i].Nanos - frames[i - 1].Nanos, 149'000'000) << "frame " << i;

  // Each command's one reply is its own echo: nothing late is left over.
  const auto log = LogTexts();
  EXPECT_EQ(FrameTextsOf(log, "TxD: "), FrameTexts());
  EXPECT_EQ(FrameTextsOf(log, "RxD: "), FrameTexts());
  ExpectEveryCountedFrameLogged(log);
  EXPECT_EQ(CountOf(log, "TxD error"), 0u);
}

TEST_F(FaultSlowEcho, EchoBeyondTheSixWaitsMissesItsExchangeAndCostsTheNextOneAnAttempt) {
  AddTheSlot(10);
  // Six waits end about 600 ms after the command went out, or sooner when
  // a late echo cuts one short.  At 700 ms the echo would come only 100 ms
  // after its exchange gave up; 1000 ms keeps a slow machine from catching
  // it in time, and the late echoes fall just as they would at 700 ms: one
  // into each following exchange.
  StartEmulator({.EchoDelayMs = 1000});
  StartRun();
  // Once 53h is out, the bring-up has looked at Stop for the last time.
  ASSERT_TRUE(WaitForCodes(3));
  Stop();
  ASSERT_TRUE(WaitUntil([&] { return RunEnded(); }, kEndBound));
  EXPECT_EQ(State(), lsIdle);
  EXPECT_EQ(OsError(), 0u);
  // The shut-down stopped at its unanswered 53h.
  EXPECT_EQ(LinkError(), leTxdError);

  // 53h is not echoed in time, so the bring-up fails and no CAN frame goes
  // out; the shut-down stops at its own 53h.
  EXPECT_EQ(Codes(), (TCodes{0x52, 0x55, 0x53, 0x55, 0x53}));
  EXPECT_EQ(Sent(), 0u);

  // Each late echo was read by the next exchange, as a reply with another
  // code; the last came after the port had closed.
  const auto log = LogTexts();
  const std::vector<std::string> sentTexts = FrameTexts();
  EXPECT_EQ(FrameTextsOf(log, "TxD: "), sentTexts);
  EXPECT_EQ(FrameTextsOf(log, "RxD: "), std::vector<std::string>(sentTexts.begin(), sentTexts.end() - 1));
  EXPECT_EQ(CountOf(log, "TxD error"), 1u);
  EXPECT_EQ(CountOf(log, "--- End Init Adapter ---"), 0u);
  EXPECT_EQ(CountOf(log, "Close " + Port()), 1u);
  ExpectEveryCountedFrameLogged(log);
}

// ---------------------------------------------------------------------------
// The adapter answers every other command: the 1st, 3rd, 5th... it gets,
// counted over its whole life, across the run's attempts.

class FaultEveryOtherEcho : public FaultFixture {};

TEST_F(FaultEveryOtherEcho, OstrikComesUpAndCountsExactlyTheEchoedHalf) {
  AddTheSlot(10);
  StartEmulator({.EchoEveryNth = 2});
  StartRun();
  // 52h answered, 55h not (not examined), 53h answered, 52h not (not
  // examined): the bring-up gets through, and the CAN frames alternate.
  ASSERT_TRUE(WaitUntil([&] { return Sent() >= 2 && LinkError() == leTxdError; }, kEndBound));
  EXPECT_EQ(State(), lsExchange);
  StopAndWait();
  EXPECT_EQ(State(), lsIdle);
  EXPECT_EQ(OsError(), 0u);

  const TCodes codes = Codes();
  ASSERT_GT(codes.size(), 7u);
  EXPECT_EQ(TCodes(codes.begin(), codes.begin() + 4), kOstrikBringUp);
  size_t echoedCan = 0;
  for (size_t i = 0; i < codes.size(); i += 2) echoedCan += codes[i] == kCanCode ? 1 : 0;
  EXPECT_EQ(Sent(), echoedCan);

  // The shut-down: answered 55h, then 53h unanswered stops it with 7; or
  // 55h unanswered, 53h answered, and the closing 52h clears the error.
  const size_t shutDown = static_cast<size_t>(std::find(codes.begin() + 4, codes.end(), 0x55) - codes.begin());
  const bool stoppedAt53h = shutDown % 2 == 0;
  EXPECT_EQ(TCodes(codes.begin() + static_cast<long>(shutDown), codes.end()),
            stoppedAt53h ? (TCodes{0x55, 0x53}) : (TCodes{0x55, 0x53, 0x52}));
  EXPECT_EQ(LinkError(), stoppedAt53h ? leTxdError : 0u);

  const auto log = LogTexts();
  ExpectEveryCountedFrameLogged(log);
  EXPECT_EQ(FrameTextsOf(log, "TxD: "), FrameTexts());
  EXPECT_EQ(FrameTextsOf(log, "RxD: "), EveryOther(FrameTexts()));
  EXPECT_EQ(CountOf(log, "TxD error"), stoppedAt53h ? 1u : 0u);
}

TEST_F(FaultEveryOtherEcho, VarnelNeverComesUpAndRetries) {
  AddTheSlot(10);
  StartEmulator({.Kind = TAdapterKind::Varnel, .EchoEveryNth = 2});
  StartRun(1);
  // An attempt is ten commands, so every attempt meets the same answers:
  // 53h answered, 92h not, and the bring-up fails.
  const TCodes attempt{0x59, 0x5F, 0x52, 0x90, 0x91, 0x55, 0x53, 0x92, 0x55, 0x53};
  ASSERT_TRUE(WaitForCodes(attempt.size() + 1));  // the second attempt's 59h
  EXPECT_EQ(OsError(), 0u);
  Stop();
  ASSERT_TRUE(WaitUntil([&] { return RunEnded(); }, kEndBound));
  EXPECT_EQ(State(), lsIdle);

  // The second attempt saw Stop after its 55h and went to the shut-down.
  TCodes expected = attempt;
  expected.insert(expected.end(), {0x59, 0x5F, 0x52, 0x90, 0x91, 0x55, 0x55, 0x53});
  EXPECT_EQ(Codes(), expected);
  EXPECT_EQ(Sent(), 0u);
  EXPECT_EQ(LinkError(), leTxdError);

  const auto log = LogTexts();
  EXPECT_EQ(FrameTextsOf(log, "TxD: "), FrameTexts());
  EXPECT_EQ(FrameTextsOf(log, "RxD: "), EveryOther(FrameTexts()));
  EXPECT_EQ(CountOf(log, "TxD error"), 2u);
  EXPECT_EQ(CountOf(log, "Close " + Port()), 2u);
  EXPECT_EQ(CountOf(log, "--- End Init Adapter ---"), 0u);
}

// ---------------------------------------------------------------------------
// The program folder cannot take the log file.  Root may write anywhere, so
// the folder goes away, or a file takes its place.

struct TFolderCase {
  const char* Name;
  int Error;
  bool FileInItsPlace;
};

void PrintTo(const TFolderCase& c, std::ostream* out) { *out << c.Name; }

class FaultLogFolder : public FaultFixture, public ::testing::WithParamInterface<TFolderCase> {
 protected:
  void SetUp() override {
    FaultFixture::SetUp();
    folder = dir.Path() / "program";
    std::filesystem::create_directory(folder);
    block->ExeDir = folder.string() + "/";
  }

  void BreakFolder() {
    std::filesystem::remove_all(folder);
    if (GetParam().FileInItsPlace) std::ofstream(folder) << "not a folder";
  }

  void MendFolder() {
    std::filesystem::remove_all(folder);
    std::filesystem::create_directory(folder);
  }

  // The run under way with frames flowing.
  void StartFlowing() {
    AddTheSlot(10);
    StartEmulator({});
    StartRun();
    ASSERT_TRUE(WaitUntil([&] { return Sent() >= 3; }, kEndBound));
  }

  // One file holding the whole run: nothing was lost.
  void ExpectWholeRunIn(const std::vector<std::string>& log) const {
    ASSERT_FALSE(log.empty());
    EXPECT_EQ(log.front().rfind("Open " + Port() + " Baud=", 0), 0u) << log.front();
    EXPECT_EQ(CountOf(log, "Close " + Port()), 1u);
    ExpectEveryCountedFrameLogged(log);
    EXPECT_EQ(FrameTextsOf(log, "TxD: "), FrameTexts());
    const std::string failed = "Log file not written: " + folder.string() + "/";
    const std::vector<std::string> notes = LinesStarting(log, failed);
    ASSERT_EQ(notes.size(), 1u);
    const std::string tail = ": " + SystemMessage(U32(GetParam().Error));
    EXPECT_EQ(notes[0].substr(notes[0].size() - tail.size()), tail) << notes[0];
  }

  std::filesystem::path folder;
};

TEST_P(FaultLogFolder, ToLogKeepsTheLinesAndTheRunGoesOn) {
  StartFlowing();
  BreakFolder();
  ToLog();
  ASSERT_TRUE(WaitUntil([&] { return Command() == (cmdAlive | cmdRun); }, kEndBound)) << "TO LOG was not served";
  EXPECT_EQ(OsError(), U32(GetParam().Error));
  const uint32_t sent = Sent();
  ASSERT_TRUE(WaitUntil([&] { return Sent() >= sent + 3; }, kEndBound)) << "the run stalled";
  EXPECT_EQ(State(), lsExchange);

  MendFolder();
  StopAndWait();
  EXPECT_EQ(State(), lsIdle);
  // Nothing clears it during the attempt; the window goes on showing it.
  EXPECT_EQ(OsError(), U32(GetParam().Error));

  const auto log = LogLinesIn(folder);
  ExpectWholeRunIn(log);
  EXPECT_EQ(CountStarting(log, "Continue " + Port() + " Baud=833333(833333)"), 1u);
  // The end of the attempt logs the error the flush left.
  EXPECT_EQ(CountOf(log, SystemMessage(U32(GetParam().Error))), 1u);
  EXPECT_EQ(log.back(), "Close " + Port());
}

TEST_P(FaultLogFolder, StopEndsTheRunAndTheCloseWritesTheKeptLines) {
  StartFlowing();
  BreakFolder();
  StopAndWait();
  EXPECT_EQ(State(), lsIdle);
  EXPECT_EQ(OsError(), U32(GetParam().Error));

  MendFolder();
  CloseAndWait();
  const auto log = LogLinesIn(folder);
  ExpectWholeRunIn(log);
  EXPECT_EQ(log.end()[-3].rfind("Log file not written: ", 0), 0u);
  EXPECT_EQ(log.end()[-2].rfind("Continue " + Port(), 0), 0u);
  EXPECT_EQ(log.end()[-1].rfind("CAN SPEED=", 0), 0u);
}

INSTANTIATE_TEST_SUITE_P(Fault, FaultLogFolder,
                         ::testing::Values(TFolderCase{"Vanished", ENOENT, false},
                                           TFolderCase{"FileInItsPlace", ENOTDIR, true}),
                         [](const auto& info) { return info.param.Name; });

// ---------------------------------------------------------------------------
// Another program holds the port.

class FaultPortHeld : public FaultFixture {};

TEST_F(FaultPortHeld, EveryAttemptFailsBusyUntilReleasedThenTheRunComesUp) {
  AddTheSlot(10);
  StartEmulator({});
  const std::unique_ptr<ISerialPort> holder = MakeSystemSerialPort();
  ASSERT_TRUE(holder->Open(Port())) << holder->LastError();
  const TClock::time_point start = TClock::now();
  StartRun();
  ASSERT_TRUE(WaitUntil([&] { return OsError() == U32(EBUSY); }, kEndBound));
  std::this_thread::sleep_for(milliseconds(1000));
  EXPECT_EQ(OsError(), U32(EBUSY));
  EXPECT_NE(State(), lsAdapterInit);
  EXPECT_TRUE(emulator->Frames().empty());
  holder->Close();
  const int64_t heldMs = MsSince(start);

  ASSERT_TRUE(WaitUntil([&] { return State() == lsExchange && Sent() >= 3; }, kEndBound));
  EXPECT_EQ(OsError(), 0u);
  EXPECT_EQ(LinkError(), 0u);
  StopAndWait();
  EXPECT_EQ(State(), lsIdle);
  EXPECT_EQ(Sent(), CountCode(Codes(), kCanCode));

  const auto log = LogTexts();
  const size_t busy = CountOf(log, SystemMessage(EBUSY));
  EXPECT_EQ(SystemMessage(EBUSY), "Device or resource busy");
  EXPECT_GE(busy, 3u);
  EXPECT_LE(static_cast<int64_t>(busy), heldMs / 300 + 2) << "retried faster than every 300 ms";
  EXPECT_EQ(CountOf(log, "Close " + Port()), busy + 1);
  // The busy attempts come first, each with its close; then the one run.
  ASSERT_GT(log.size(), 2 * busy);
  for (size_t i = 0; i < 2 * busy; i += 2) {
    EXPECT_EQ(log[i], SystemMessage(EBUSY)) << "line " << i;
    EXPECT_EQ(log[i + 1], "Close " + Port()) << "line " << i + 1;
  }
  EXPECT_EQ(log[2 * busy].rfind("Open " + Port() + " Baud=", 0), 0u) << log[2 * busy];
  ExpectEveryCountedFrameLogged(log);
}

}  // namespace
