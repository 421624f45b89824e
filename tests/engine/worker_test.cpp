// The worker's run loop against a scripted adapter: whole runs from Start
// to Stop, retries, the close, TO LOG, the tick's wrap and the log file.

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <fstream>

#include "fake_port.h"
#include "os_message.h"
#include "tick.h"
#include "worker_fixture.h"

namespace {

using Codes = std::vector<uint8_t>;

// Gives one entry per open attempt, in call order. The missing-port test counts attempts this way,
// so an open that fails has to be on record too.
std::vector<std::string> OpenedNames(const FakeAdapter& adapter) {
  std::vector<std::string> names;
  for (const auto& call : adapter.CallsOf(FakeCallKind::Open)) names.push_back(call.PortName);
  return names;
}

size_t CountOf(const std::vector<std::string>& lines, const std::string& text) {
  return static_cast<size_t>(std::count(lines.begin(), lines.end(), text));
}

bool Contains(const std::vector<std::string>& lines, const std::string& text) { return CountOf(lines, text) > 0; }

// gtest builds a new fixture for each test, so the adapter's records start empty. The pointer is
// shared because the port factory takes it as well, while the test goes on reading the records
// after the run.
class Worker : public WorkerFixture {
 protected:
  std::shared_ptr<FakeAdapter> adapter = std::make_shared<FakeAdapter>();

  // Watches the first slot's count, so a test must add a slot before it calls this. A failed
  // ASSERT leaves just this helper; the test body goes on.
  void RunUntilSent(uint32_t frames) {
    // The count of an earlier run stays until the bring-up resets it.
    ASSERT_TRUE(WaitUntil([&] { return State() == lsExchange && block->Messages[0].SentCount.load() >= frames; }));
  }
  // A run sends its shut-down codes and logs its close after the stop request, so checks of a
  // run's end belong after this wait.
  void StopAndWait() {
    Stop();
    ASSERT_TRUE(WaitUntil([&] { return RunEnded(); }));
  }
};

TEST_F(Worker, OstrikRunFromStartToStop) {
  AddSlot(0x123, 10, {0x01, 0x02, 0x03});
  // The top bit marks a 29-bit identifier and is not part of it: 0x80000456 is logged as CAN29
  // with 00000456. The slot has no data, which the log words as "No Data".
  AddSlot(0x80000456, 20, {});
  StartWorker(FakePortFactory(adapter));
  Start("ttyFAKE", 0);
  RunUntilSent(5);
  StopAndWait();

  const Codes codes = adapter->Codes();
  ASSERT_GE(codes.size(), 8u);
  EXPECT_EQ(Codes(codes.begin(), codes.begin() + 4), (Codes{0x52, 0x55, 0x53, 0x52}));
  EXPECT_EQ(Codes(codes.end() - 3, codes.end()), (Codes{0x55, 0x53, 0x52}));
  const size_t canFrames = static_cast<size_t>(std::count(codes.begin(), codes.end(), 0x60));
  // Seven codes are not CAN frames: four of the bring-up and three of the shut-down. With 20 codes
  // on record, 13 must be 0x60, and the two slots' counts must add up to 13.
  EXPECT_EQ(canFrames, codes.size() - 7);
  EXPECT_EQ(block->Messages[0].SentCount + block->Messages[1].SentCount, canFrames);
  EXPECT_GE(block->Messages[1].SentCount.load(), 1u);

  EXPECT_EQ(OpenedNames(*adapter), std::vector<std::string>{"ttyFAKE"});
  std::vector<TLineFunction> lines;
  for (const auto& call : adapter->CallsOf(FakeCallKind::Escape)) lines.push_back(call.Function);
  EXPECT_EQ(lines, (std::vector<TLineFunction>{TLineFunction::SetRts, TLineFunction::SetDtr, TLineFunction::ClrDtr}));
  EXPECT_EQ(block->OsError.load(), 0u);
  EXPECT_EQ(block->LinkError.load(), 0u);

  ASSERT_EQ(LogFiles().size(), 1u);
  const auto log = LogTexts();
  ASSERT_GE(log.size(), 6u);
  EXPECT_EQ(log[0], "Open ttyFAKE Baud=833333(833333) RTO=1000");
  EXPECT_EQ(log[1], "CAN SPEED=500000b/s SAMP=80% SJW=15%");
  EXPECT_EQ(log[2], "--- Start Init Adapter ---");
  EXPECT_EQ(log[3], "TxD: 52 00 ");
  EXPECT_EQ(log[4], "RxD: 52 00 ");
  EXPECT_TRUE(Contains(log, "SET: BAUD=500000b/s SAMP=80% SJW=15%"));
  EXPECT_TRUE(Contains(log, "TxD(CAN11): 00000123: 01 02 03 "));
  EXPECT_TRUE(Contains(log, "TxD(CAN29): 00000456: No Data"));
  EXPECT_EQ(log[log.size() - 2], "--- End Init Adapter ---");
  EXPECT_EQ(log.back(), "Close ttyFAKE");
}

TEST_F(Worker, VarnelSwitchesTheBaudRateForOneCommandAndLeavesTheControlLines) {
  StartWorker(FakePortFactory(adapter));
  Start("ttyFAKE", 1);
  ASSERT_TRUE(WaitUntil([&] { return State() == lsExchange; }));
  StopAndWait();

  const auto frames = adapter->Frames();
  ASSERT_GE(frames.size(), 12u);
  EXPECT_EQ(frames[0].Bytes[0], 0x59);
  EXPECT_EQ(frames[0].Baud, 2000000u);
  // The port has to be back at the usual rate before the second command, so the loop starts at
  // frame 1 and runs on through the shut-down.
  for (size_t i = 1; i < frames.size(); ++i) EXPECT_EQ(frames[i].Baud, 833333u) << "frame " << i;
  EXPECT_TRUE(adapter->CallsOf(FakeCallKind::Escape).empty());
}

TEST_F(Worker, MissingPortIsRetriedAboutThreeTimesASecondAndEachAttemptLogged) {
  adapter->FailOpen(ENOENT);
  StartWorker(FakePortFactory(adapter));
  Start("ttyNONE", 0, true, false);
  std::this_thread::sleep_for(std::chrono::milliseconds(1000));
  // Where the second ends within the retry cycle is a matter of timing, so the worker may be found
  // idle between attempts or opening the port.
  EXPECT_EQ(State() == lsIdle || State() == lsPortOpen, true);
  StopAndWait();

  const size_t attempts = OpenedNames(*adapter).size();
  EXPECT_GE(attempts, 2u);
  EXPECT_LE(attempts, 6u);
  const auto log = LogTexts();
  EXPECT_EQ(CountOf(log, SystemMessage(ENOENT)), attempts);
  EXPECT_EQ(CountOf(log, "Close ttyNONE"), attempts);
  EXPECT_FALSE(Contains(log, "Open ttyNONE Baud=833333(833333) RTO=1000"));
  EXPECT_EQ(block->OsError.load(), static_cast<uint32_t>(ENOENT)) << "the last failure stays on show";
  // The attempt that Stop ends has no retry after it: three opens leave a count of two.
  EXPECT_EQ(block->FailedAttempts.load(), attempts - 1) << "every attempt that a retry followed";
}

TEST_F(Worker, StopDuringBringUpShutsDownWithoutRetry) {
  // Stop comes from within the bring-up, at its second command. The shut-down sends 0x55 as well
  // and so calls Stop again, which must change nothing.
  adapter->OnFrame([this](const FakeFrame& f) {
    if (f.Bytes[0] == 0x55) Stop();
  });
  StartWorker(FakePortFactory(adapter));
  Start("ttyFAKE");
  ASSERT_TRUE(WaitUntil([&] { return RunEnded(); }));
  // The bring-up breaks off after 0x52 0x55; the other three codes are the whole shut-down.
  EXPECT_EQ(adapter->Codes(), (Codes{0x52, 0x55, 0x55, 0x53, 0x52}));
  EXPECT_EQ(OpenedNames(*adapter).size(), 1u);
}

TEST_F(Worker, AdapterSilentAt53hIsRetriedAndLeavesTxdError) {
  // Both sequences send 0x53, so the bring-up fails at its third command and the shut-down at its
  // second.
  adapter->OnCode(0x53, FakeReply::Silent());
  StartWorker(FakePortFactory(adapter));
  Start("ttyFAKE", 0, true, false);
  ASSERT_TRUE(WaitUntil([&] { return OpenedNames(*adapter).size() >= 2; }));
  StopAndWait();
  EXPECT_EQ(block->LinkError.load(), leTxdError);
  const auto log = LogTexts();
  EXPECT_GE(CountOf(log, "TxD error"), 2u);
  EXPECT_FALSE(Contains(log, "--- End Init Adapter ---")) << "neither sequence ran to its end";
  const Codes codes = adapter->Codes();
  EXPECT_EQ(std::count(codes.begin(), codes.end(), 0x60), 0);
}

TEST_F(Worker, ALineLostDuringTheRunIsClosedAndOpenedAgainWithANewBringUp) {
  AddSlot(0x10, 5, {0xAA});
  // Two frames echoed, then the line hangs up under the third.
  adapter->OnCode(0x60, FakeReply::EchoBack(), 2);
  // The replies for 0x60 are used up in order, two echoes and one failure. Later frames get the
  // fake's usual answer, which lets the second attempt run on.
  adapter->OnCode(0x60, FakeReply::WriteFails(EIO), 1);
  StartWorker(FakePortFactory(adapter));
  Start("ttyFAKE", 0, true, true);
  ASSERT_TRUE(WaitUntil([&] { return OpenedNames(*adapter).size() == 2; }));
  RunUntilSent(3);
  EXPECT_EQ(block->OsError.load(), 0u) << "the new attempt starts without the old error";
  StopAndWait();

  const Codes codes = adapter->Codes();
  // The failed third write is on record as well, hence three 0x60 for two echoed frames.
  const Codes firstAttempt{0x52, 0x55, 0x53, 0x52, 0x60, 0x60, 0x60};
  ASSERT_GT(codes.size(), firstAttempt.size() + 4);
  EXPECT_EQ(Codes(codes.begin(), codes.begin() + 7), firstAttempt) << "no shut-down into a line that is gone";
  EXPECT_EQ(Codes(codes.begin() + 7, codes.begin() + 11), (Codes{0x52, 0x55, 0x53, 0x52})) << "a new bring-up";
  EXPECT_EQ(Codes(codes.end() - 3, codes.end()), (Codes{0x55, 0x53, 0x52})) << "Stop shuts the adapter down";
  EXPECT_EQ(OpenedNames(*adapter).size(), 2u);
  EXPECT_EQ(block->FailedAttempts.load(), 1u) << "the attempt whose line was lost";

  const auto log = LogTexts();
  EXPECT_EQ(CountOf(log, SystemMessage(EIO)), 1u);
  EXPECT_EQ(CountOf(log, "Close ttyFAKE"), 2u);
  EXPECT_EQ(CountOf(log, "TxD error"), 0u);
  // Between the two attempts: the error, the close, then the new open.
  const auto lost = std::find(log.begin(), log.end(), SystemMessage(EIO));
  ASSERT_NE(lost, log.end());
  ASSERT_LT(lost + 2, log.end());
  EXPECT_EQ(lost[1], "Close ttyFAKE");
  EXPECT_EQ(lost[2].rfind("Open ttyFAKE Baud=", 0), 0u);
}

TEST_F(Worker, CloseDuringRunShutsDownWritesTheLogAndEnds) {
  AddSlot(0x10, 5, {0xAA});
  StartWorker(FakePortFactory(adapter));
  Start("ttyFAKE");
  RunUntilSent(3);
  // No Stop comes before this request, so the worker itself has to end the run. The codes and the
  // log file are read once stWorkerDone shows that it has finished.
  ASSERT_TRUE(RequestWorkerEnd(*block));
  ASSERT_TRUE(WaitUntil([&] { return Command() == stWorkerDone; }));
  const Codes codes = adapter->Codes();
  EXPECT_EQ(Codes(codes.end() - 3, codes.end()), (Codes{0x55, 0x53, 0x52}));
  EXPECT_EQ(LogFiles().size(), 1u);
  EXPECT_EQ(State(), lsIdle);
}

TEST_F(Worker, ToLogWritesTheFileAndTheRunGoesOn) {
  AddSlot(0x10, 5, {0xAA});
  StartWorker(FakePortFactory(adapter));
  Start("ttyFAKE", 0, false, true);
  RunUntilSent(3);
  ToLog();
  // The request is done when the command is back to alive and running with no other bit set, and
  // the file is there. Either sign alone could come too early.
  ASSERT_TRUE(WaitUntil([&] { return Command() == (cmdAlive | cmdRun) && LogFiles().size() == 1; }));
  const uint32_t sent = block->Messages[0].SentCount;
  ASSERT_TRUE(WaitUntil([&] { return block->Messages[0].SentCount.load() > sent + 3; }));
  EXPECT_EQ(State(), lsExchange);
  const auto log = LogTexts();
  EXPECT_TRUE(Contains(log, "TxD(CAN11): 00000010: AA "));
  EXPECT_FALSE(Contains(log, "TxD: 52 00 ")) << "adapter lines need ALOG";
  StopAndWait();
}

TEST_F(Worker, ScheduleRunsOnAcrossTheTickWrap) {
  // The tick passes 2^32 about 600 ms into the run.
  SetTickOffset(0u - 600u - (TickNow()));
  AddSlot(0x10, 30, {0x01});
  StartWorker(FakePortFactory(adapter));
  Start("ttyFAKE", 0, false, false);
  std::this_thread::sleep_for(std::chrono::milliseconds(1500));
  StopAndWait();
  // The offset must go back before the ASSERT below, which could leave the test and hand the
  // shifted tick to later tests.
  SetTickOffset(0);

  std::vector<uint32_t> ticks;
  for (const auto& f : adapter->Frames())
    if (f.Bytes[0] == 0x60) ticks.push_back(f.Tick);
  ASSERT_GE(ticks.size(), 10u);
  // A write's own tick may lag the tick its pass read under load, so single
  // gaps prove little; a burst at the wrap shows in the count, a stall in
  // a gap.
  bool before = false, after = false;
  for (size_t i = 0; i < ticks.size(); ++i) {
    before |= ticks[i] > 0xF0000000u;
    after |= ticks[i] < 0x10000000u;
    if (i > 0) {
      // Unsigned subtraction holds over the wrap: from 0xFFFFFFF0 to 0x00000010 it gives 32.
      EXPECT_LT(ticks[i] - ticks[i - 1], 1000u) << "frame " << i << ": stalled";
    }
  }
  const uint32_t span = ticks.back() - ticks.front();
  // Allows one frame per 31 ticks plus three spare: a span of 1480 gives 47 + 3 = 50 frames.
  EXPECT_LE(ticks.size(), span / 31 + 3) << "frames came faster than their period";
  EXPECT_TRUE(before && after) << "the run did not span the wrap";
}

TEST_F(Worker, UnwritableLogFolderLosesNoLinesAndDoesNotStall) {
  const auto later = dir.Path() / "later";
  // The folder does not exist yet, so the first run's write fails with ENOENT. Its lines must be
  // kept until the second run finds the folder made.
  block->ExeDir = later.string() + "/";
  AddSlot(0x10, 5, {0xAA});
  StartWorker(FakePortFactory(adapter));
  Start("ttyFIRST");
  RunUntilSent(2);
  StopAndWait();
  EXPECT_EQ(block->OsError.load(), static_cast<uint32_t>(ENOENT)) << "the failed write shows itself";

  std::filesystem::create_directory(later);
  Start("ttySECOND");
  RunUntilSent(2);
  StopAndWait();

  std::vector<std::string> lines;
  for (const auto& e : std::filesystem::directory_iterator(later)) {
    std::ifstream in(e.path(), std::ios::binary);
    // Cuts the first 12 characters and the last one: a line of 20 keeps the 7 in between. getline
    // has already taken the newline. A line under 12 characters would make substr throw.
    for (std::string line; std::getline(in, line);) lines.push_back(line.substr(12, line.size() - 13));
  }
  EXPECT_TRUE(Contains(lines, "Open ttyFIRST Baud=833333(833333) RTO=1000"));
  EXPECT_TRUE(Contains(lines, "Close ttyFIRST"));
  EXPECT_TRUE(Contains(lines, "Open ttySECOND Baud=833333(833333) RTO=1000"));
  EXPECT_TRUE(std::any_of(lines.begin(), lines.end(),
                          [](const std::string& l) { return l.rfind("Log file not written: ", 0) == 0; }));
}

}  // namespace
