// What a run puts into its receive record: its own confirmed frames as Tx,
// as many as it counted, for every kind; what the kind can hear; and
// nothing at all when the operator turned receiving off.

#include <gtest/gtest.h>

#include <fstream>
#include <map>

#include "adapter_emulator.h"
#include "receive_record.h"
#include "worker_fixture.h"

namespace {

class ReceiveRun : public WorkerFixture {
 protected:
  std::unique_ptr<TAdapterEmulator> emulator;
  TReceiveRecord record;

  void RunOstrikUntilSent(uint32_t frames, bool clog = false) {
    emulator = std::make_unique<TAdapterEmulator>(TEmulatorOptions{.Kind = TAdapterKind::Ostrik});
    ASSERT_TRUE(emulator->Start());
    StartWorker(MakeSystemSerialPort, &record);
    Start(emulator->SlavePath(), 0, false, clog, TLogFormat::Candump);
    ASSERT_TRUE(WaitUntil([&] { return block->Messages[0].SentCount.load() >= frames; }));
    Stop();
    ASSERT_TRUE(WaitUntil([&] { return RunEnded(); }, std::chrono::seconds(10)));
  }
};

TEST_F(ReceiveRun, ACommandAdapterRunPutsEachConfirmedFrameInAsTxAndSaysItHearsNothingElse) {
  TBusRingReader reader(record.Ring);
  AddSlot(0x123, 5, {0x11, 0x22});
  AddSlot(0x80000456, 7, {1, 2, 3, 4, 5, 6, 7, 8});
  RunOstrikUntilSent(5);
  EXPECT_EQ(record.Ability.load(), TReceiveAbility::SentOnly);
  std::vector<TBusFrame> out(4096);
  const std::size_t got = reader.Read(out.data(), out.size());
  std::map<uint32_t, uint32_t> counted;
  int64_t last = 0;
  for (std::size_t i = 0; i < got; ++i) {
    const TBusFrame& f = out[i];
    EXPECT_EQ(f.Direction, TBusDirection::Tx);
    EXPECT_GE(f.WallNs, last);
    last = f.WallNs;
    ++counted[f.Frame.CanId];
    if (f.Frame.CanId == 0x123) {
      EXPECT_EQ(f.Frame.Length, 2);
      EXPECT_EQ(f.Frame.Data[1], 0x22);
    }
  }
  EXPECT_EQ(counted[0x123], block->Messages[0].SentCount.load());
  EXPECT_EQ(counted[0x80000456], block->Messages[1].SentCount.load());
  EXPECT_EQ(reader.Lost(), 0u);
}

// A kind that hears nothing but its own frames keeps its candump log as
// it always was: no line marked.
TEST_F(ReceiveRun, ACommandAdaptersCandumpLogStaysUnmarked) {
  AddSlot(0x123, 5, {0x11});
  RunOstrikUntilSent(3, true);
  const std::vector<std::filesystem::path> files = LogFiles();
  ASSERT_EQ(files.size(), 1u);
  std::ifstream in(files[0]);
  size_t lines = 0;
  for (std::string line; std::getline(in, line); ++lines) EXPECT_TRUE(line.ends_with(" 123#11")) << line;
  EXPECT_EQ(lines, block->Messages[0].SentCount.load());
}

TEST_F(ReceiveRun, ReceivingTurnedOffPutsNothingIn) {
  record.Wanted.store(false);
  AddSlot(0x123, 5, {0x11});
  RunOstrikUntilSent(3);
  EXPECT_EQ(record.Ability.load(), TReceiveAbility::Off);
  EXPECT_EQ(record.Ring.Written(), 0u);
}

}  // namespace
