// Frames rewritten while the worker sends them: every frame on the wire is
// wholly one version, and an edit keeps the frame's schedule.

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "adapter_emulator.h"
#include "command_exchange.h"
#include "frame_content.h"
#include "sent_bytes.h"
#include "tick.h"
#include "worker_fixture.h"
#include "worker_harness.h"

namespace {

TFrameContent Version(uint32_t id, std::vector<uint8_t> data, uint32_t period = 0) {
  TFrameContent frame;
  frame.CanId = id;
  frame.Period = period;
  std::copy(data.begin(), data.end(), frame.Data);
  frame.Length = static_cast<uint8_t>(data.size());
  return frame;
}

// The command frame that carries the version.
std::vector<uint8_t> Wire(const TFrameContent& frame) {
  uint8_t id[4];
  EncodeCanId(frame.CanId, id);
  std::vector<uint8_t> bytes{kCanFrameCode, static_cast<uint8_t>(4 + frame.Length), id[0], id[1], id[2], id[3]};
  bytes.insert(bytes.end(), frame.Data, frame.Data + frame.Length);
  return bytes;
}

class FrameEdit : public WorkerFixture {};

TEST_F(FrameEdit, EveryFrameOnTheWireIsWhollyOneVersionWhateverTheTiming) {
  const TFrameContent a = Version(0x123, {0xAA, 0xBB, 0xCC});
  const TFrameContent b = Version(0x80012345, {1, 2, 3, 4, 5, 6, 7, 8});
  block->Messages[0].Enabled.store(1);
  StoreFrame(*block, 0, a);
  block->MessageCount = 1;
  TAdapterEmulator emulator({});
  ASSERT_TRUE(emulator.Start());
  StartWorker(MakeSystemSerialPort);
  Start(emulator.SlavePath(), 0, false, false);

  std::atomic<bool> editing{true};
  std::atomic<uint32_t> edits{0};
  std::thread window([&] {
    while (editing.load()) {
      StoreFrame(*block, 0, b);
      StoreFrame(*block, 0, a);
      edits.fetch_add(2);
    }
  });
  constexpr uint32_t kFrames = 2000;
  const bool enough = WaitUntil([&] { return block->Messages[0].SentCount.load() >= kFrames; },
                                std::chrono::seconds(60));
  editing = false;
  window.join();
  Stop();
  ASSERT_TRUE(WaitUntil([&] { return RunEnded(); }, std::chrono::seconds(10)));
  ASSERT_TRUE(enough) << "only " << block->Messages[0].SentCount.load() << " frames went out";

  const std::vector<uint8_t> wireA = Wire(a), wireB = Wire(b);
  std::size_t ofA = 0, ofB = 0;
  for (const TRecordedFrame& f : emulator.Frames()) {
    if (f.Bytes.at(0) != kCanFrameCode) continue;
    ofA += f.Bytes == wireA;
    ofB += f.Bytes == wireB;
    ASSERT_TRUE(f.Bytes == wireA || f.Bytes == wireB) << "a torn frame: " << HexDump(f.Bytes.data(), 1, static_cast<int32_t>(f.Bytes.size()));
  }
  EXPECT_GT(ofA, 0u);
  EXPECT_GT(ofB, 0u) << "the edits never reached the wire (" << edits.load() << " edits)";
}

// The slot was last sent at T; a second later the operator changes its
// period.  The next frame is due at T + the new period, not a new period
// after the edit, and the count goes on.
TEST_F(FrameEdit, APeriodChangeKeepsTheFramesSchedule) {
  WorkerHarness h;
  h.W->Run.AdapterLog = false;
  StoreFrame(*h.Block, 0, Version(0x123, {0x11}, 30));
  h.Block->Messages[0].Enabled.store(1);
  h.Block->Messages[0].LastSent = TickNow();
  h.Block->MessageCount = 1;
  int frames = 0;
  h.Adapter->OnFrame([&](const FakeFrame&) {
    if (++frames == 3) {
      AdvanceTickOffset(1000);  // a second passes before the edit
      StoreFrame(*h.Block, 0, Version(0x123, {0x11}, 1500));
    }
    if (frames == 4) StoreCommand(*h.Block, cmdAlive);
  });

  h.W->TransmitLoop();
  SetTickOffset(0);

  const auto sent = h.Adapter->Frames();
  ASSERT_EQ(sent.size(), 4u);
  const uint32_t interval = sent[3].Tick - sent[2].Tick;
  EXPECT_GE(interval, 1501u);
  EXPECT_LT(interval, 2400u) << "the edit restarted the frame's period";
  EXPECT_EQ(h.Block->Messages[0].SentCount.load(), 4u);
}

// The grid shows the bytes of the frame last confirmed.  A frame without
// counter or checksum sends the same bytes until it is rewritten, so they
// are stored once; each edit must still reach them once its frame has been
// confirmed, a shorter frame leaving none of the longer one's bytes behind.
TEST_F(FrameEdit, TheConfirmedBytesFollowEachEditOfAFrameWithoutRules) {
  WorkerHarness h;
  h.W->Run.AdapterLog = false;
  h.W->Run.CanLog = false;
  const TFrameContent a = Version(0x123, {0xAA, 0xBB, 0xCC});
  const TFrameContent b = Version(0x123, {1, 2, 3, 4, 5, 6, 7, 8});
  StoreFrame(*h.Block, 0, a);
  h.Block->Messages[0].Enabled.store(1);
  h.Block->Messages[0].LastSent = TickNow() - 1;
  h.Block->MessageCount = 1;
  // Read at a frame's write: the frames before it are confirmed.
  std::vector<std::vector<uint8_t>> seen;
  int frames = 0;
  h.Adapter->OnFrame([&](const FakeFrame&) {
    ++frames;
    if (frames % 3 != 0) return;
    seen.push_back(SentBytes(h.Block->Messages[0]));
    if (frames == 3) StoreFrame(*h.Block, 0, b);
    if (frames == 6) StoreFrame(*h.Block, 0, a);
    if (frames == 9) StoreCommand(*h.Block, cmdAlive);
  });

  h.W->TransmitLoop();

  ASSERT_EQ(seen.size(), 3u);
  EXPECT_EQ(seen[0], Bytes({0xAA, 0xBB, 0xCC, 0, 0, 0, 0, 0}));
  EXPECT_EQ(seen[1], Bytes({1, 2, 3, 4, 5, 6, 7, 8}));
  EXPECT_EQ(seen[2], Bytes({0xAA, 0xBB, 0xCC, 0, 0, 0, 0, 0}));
}

}  // namespace
