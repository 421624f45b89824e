// Whole runs through the real serial layer: the worker opens a
// pseudo-terminal on which the adapter emulator plays the adapter, so the
// line settings, the baud switch and the time-outs are the real ones.

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>

#include "adapter_emulator.h"
#include "os_message.h"
#include "tick.h"
#include "worker_fixture.h"

namespace {

using Codes = std::vector<uint8_t>;

Codes CodesOf(const std::vector<TRecordedFrame>& frames) {
  Codes codes;
  for (const auto& f : frames) codes.push_back(f.Bytes[0]);
  return codes;
}

size_t CountOf(const std::vector<std::string>& lines, const std::string& text) {
  return static_cast<size_t>(std::count(lines.begin(), lines.end(), text));
}

const Codes kOstrikUp{0x52, 0x55, 0x53, 0x52};
const Codes kOstrikDown{0x55, 0x53, 0x52};
const Codes kVarnelUp{0x59, 0x5F, 0x52, 0x90, 0x91, 0x55, 0x53, 0x92, 0x93, 0x52, 0x90, 0x91};
const Codes kVarnelDown{0x55, 0x53, 0x92, 0x93, 0x52, 0x90, 0x91};

class EndToEnd : public WorkerFixture {
 protected:
  std::unique_ptr<TAdapterEmulator> emulator;

  void StartEmulator(TEmulatorOptions options) {
    emulator = std::make_unique<TAdapterEmulator>(options);
    ASSERT_TRUE(emulator->Start());
    StartWorker(MakeSystemSerialPort);
  }
  void StopAndWait() {
    Stop();
    ASSERT_TRUE(WaitUntil([&] { return RunEnded(); }, std::chrono::seconds(10)));
  }
  uint32_t SentTotal() const {
    uint32_t total = 0;
    for (int i = 0; i < block->MessageCount; ++i) total += block->Messages[i].SentCount;
    return total;
  }
};

struct KindCase {
  TAdapterKind Kind;
  uint8_t Index;
  Codes Up, Down;
};

void PrintTo(const KindCase& c, std::ostream* out) { *out << (c.Kind == TAdapterKind::Ostrik ? "Ostrik" : "Varnel"); }

class EndToEndKinds : public EndToEnd, public ::testing::WithParamInterface<KindCase> {};

TEST_P(EndToEndKinds, RunFromStartToStopPutsTheExactSequenceOnTheLine) {
  const KindCase& kind = GetParam();
  AddSlot(0x123, 10, {0x11, 0x22, 0x33});
  AddSlot(0x80000800, 25, {1, 2, 3, 4, 5, 6, 7, 8});
  AddSlot(0x7FF, 5, {0xAB}, false);
  StartEmulator({.Kind = kind.Kind, .LineModel = true});
  Start(emulator->SlavePath(), kind.Index);
  ASSERT_TRUE(WaitUntil([&] { return State() == lsExchange && block->Messages[1].SentCount.load() >= 4; }));
  StopAndWait();

  const auto frames = emulator->Frames();
  const Codes codes = CodesOf(frames);
  ASSERT_GT(codes.size(), kind.Up.size() + kind.Down.size());
  EXPECT_EQ(Codes(codes.begin(), codes.begin() + static_cast<long>(kind.Up.size())), kind.Up);
  EXPECT_EQ(Codes(codes.end() - static_cast<long>(kind.Down.size()), codes.end()), kind.Down);
  // Every frame that went out was echoed, so every one is counted, and the
  // disabled slot never went out.
  const auto canFrames = static_cast<uint32_t>(std::count(codes.begin(), codes.end(), 0x60));
  EXPECT_EQ(SentTotal(), canFrames);
  EXPECT_EQ(block->Messages[2].SentCount.load(), 0u);
  EXPECT_TRUE(emulator->SequenceProblems().empty()) << emulator->SequenceProblems().front();
  // 123h in the 11-bit form, 800h with bit 31 in the 29-bit form.
  const auto first = std::find_if(frames.begin(), frames.end(), [](auto& f) { return f.Bytes[0] == 0x60; });
  ASSERT_NE(first, frames.end());
  EXPECT_EQ(first->Bytes, (Codes{0x60, 0x07, 0x24, 0x0C, 0x00, 0x00, 0x11, 0x22, 0x33}));

  const auto log = LogTexts();
  ASSERT_FALSE(log.empty());
  EXPECT_EQ(log.front(), "Open " + emulator->SlavePath() + " Baud=833333(833333) RTO=1000");
  EXPECT_EQ(CountOf(log, "TxD(CAN11): 00000123: 11 22 33 "), block->Messages[0].SentCount.load());
  EXPECT_EQ(CountOf(log, "TxD(CAN29): 00000800: 01 02 03 04 05 06 07 08 "), block->Messages[1].SentCount.load());
  EXPECT_EQ(log.back(), "Close " + emulator->SlavePath());
  EXPECT_EQ(block->OsError.load(), 0u);
  EXPECT_EQ(block->LinkError.load(), 0u);
}

INSTANTIATE_TEST_SUITE_P(EndToEnd, EndToEndKinds,
                         ::testing::Values(KindCase{TAdapterKind::Ostrik, 0, kOstrikUp, kOstrikDown},
                                           KindCase{TAdapterKind::Varnel, 1, kVarnelUp, kVarnelDown}),
                         [](const auto& info) { return info.param.Index == 0 ? "Ostrik" : "Varnel"; });

TEST_F(EndToEnd, PortThatDoesNotExistIsRetriedAndLogged) {
  StartWorker(MakeSystemSerialPort);
  Start((dir.Path() / "no-such-port").string(), 0, true, false);
  std::this_thread::sleep_for(std::chrono::milliseconds(1000));
  EXPECT_EQ(block->OsError.load(), static_cast<uint32_t>(ENOENT));
  StopAndWait();
  const auto log = LogTexts();
  const size_t attempts = CountOf(log, "Close " + (dir.Path() / "no-such-port").string());
  EXPECT_GE(attempts, 2u);
  EXPECT_LE(attempts, 6u);
  EXPECT_EQ(CountOf(log, SystemMessage(ENOENT)), attempts);
}

TEST_F(EndToEnd, AdapterSilentAt53hGivesUpBringUpAndRetries) {
  StartEmulator({.Kind = TAdapterKind::Ostrik, .NeverEcho = {0x53}});
  Start(emulator->SlavePath(), 0, true, false);
  // Each attempt: 52h, 55h, 53h (six waits), then 55h, 53h (six waits).
  ASSERT_TRUE(WaitUntil([&] { return CodesOf(emulator->Frames()).size() >= 6; }, std::chrono::seconds(10)));
  StopAndWait();
  const Codes codes = CodesOf(emulator->Frames());
  EXPECT_EQ(Codes(codes.begin(), codes.begin() + 5), (Codes{0x52, 0x55, 0x53, 0x55, 0x53}));
  EXPECT_EQ(std::count(codes.begin(), codes.end(), 0x60), 0);
  EXPECT_EQ(block->LinkError.load(), leTxdError);
  EXPECT_GE(CountOf(LogTexts(), "TxD error"), 1u);
}

TEST_F(EndToEnd, StopDuringBringUpEndsTheRunAfterTheShutDown) {
  // 5Fh unanswered holds the Varnel bring-up for about 600 ms.
  StartEmulator({.Kind = TAdapterKind::Varnel, .NeverEcho = {0x5F}});
  Start(emulator->SlavePath(), 1, false, false);
  ASSERT_TRUE(WaitUntil([&] { return State() == lsAdapterInit; }));
  Stop();
  ASSERT_TRUE(WaitUntil([&] { return RunEnded(); }, std::chrono::seconds(10)));
  const Codes codes = CodesOf(emulator->Frames());
  EXPECT_EQ(codes, (Codes{0x59, 0x5F, 0x52, 0x90, 0x91, 0x55, 0x55, 0x53, 0x92, 0x93, 0x52, 0x90, 0x91}));
}

TEST_F(EndToEnd, CloseDuringRunEndsTheWorker) {
  AddSlot(0x10, 5, {0x01});
  StartEmulator({.Kind = TAdapterKind::Ostrik});
  Start(emulator->SlavePath());
  ASSERT_TRUE(WaitUntil([&] { return block->Messages[0].SentCount.load() >= 3; }));
  ASSERT_TRUE(RequestWorkerEnd(*block));
  ASSERT_TRUE(WaitUntil([&] { return Command() == stWorkerDone; }, std::chrono::seconds(10)));
  const Codes codes = CodesOf(emulator->Frames());
  EXPECT_EQ(Codes(codes.end() - 3, codes.end()), kOstrikDown);
  EXPECT_EQ(LogFiles().size(), 1u);
}

TEST_F(EndToEnd, ToLogDuringRunWritesAFileAndTheRunGoesOn) {
  AddSlot(0x10, 5, {0x01});
  StartEmulator({.Kind = TAdapterKind::Ostrik});
  Start(emulator->SlavePath(), 0, true, true);
  ASSERT_TRUE(WaitUntil([&] { return block->Messages[0].SentCount.load() >= 3; }));
  ToLog();
  ASSERT_TRUE(WaitUntil([&] { return LogFiles().size() == 1 && Command() == (cmdAlive | cmdRun); }));
  const uint32_t sent = block->Messages[0].SentCount;
  ASSERT_TRUE(WaitUntil([&] { return block->Messages[0].SentCount.load() > sent + 2; }));
  EXPECT_EQ(State(), lsExchange);
  // Wait for a new second so that the final flush gets a file of its own.
  std::this_thread::sleep_for(std::chrono::milliseconds(1100));
  StopAndWait();
  ASSERT_EQ(LogFiles().size(), 2u);
  const auto log = LogTexts();
  EXPECT_EQ(CountOf(log, "Continue " + emulator->SlavePath() + " Baud=833333(833333) RTO=1000 RTS=ON"), 1u);
}

TEST_F(EndToEnd, ScheduleRunsOnAcrossTheTickWrap) {
  SetTickOffset(0u - 800u - TickNow());
  AddSlot(0x10, 20, {0x01});
  StartEmulator({.Kind = TAdapterKind::Ostrik});
  Start(emulator->SlavePath(), 0, false, false);
  std::this_thread::sleep_for(std::chrono::milliseconds(1800));
  StopAndWait();
  SetTickOffset(0);
  std::vector<int64_t> arrivals;
  for (const auto& f : emulator->Frames())
    if (f.Bytes[0] == 0x60) arrivals.push_back(f.Nanos);
  ASSERT_GE(arrivals.size(), 20u);
  // Arrival times carry the emulator's scheduling jitter, so single gaps
  // prove little; a burst at the wrap shows in the count, a stall in a gap.
  for (size_t i = 1; i < arrivals.size(); ++i)
    EXPECT_LT(static_cast<double>(arrivals[i] - arrivals[i - 1]) / 1e6, 500.0) << "frame " << i << ": stalled";
  const double spanMs = static_cast<double>(arrivals.back() - arrivals.front()) / 1e6;
  EXPECT_LE(static_cast<double>(arrivals.size()), spanMs / 21.0 + 3.0) << "frames came faster than their period";
  EXPECT_EQ(block->Messages[0].SentCount.load(), arrivals.size());
}

}  // namespace
