#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "test_dir.h"
#include "worker_harness.h"

using Texts = std::vector<std::string>;

namespace {

// Waits (at most 5 s) for a condition that another thread brings about.
template <class F>
bool Eventually(F condition) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (!condition()) {
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

void Load(TMessageSlot& s, uint32_t id, std::vector<uint8_t> data, uint32_t period, bool enabled = true) {
  s.Enabled.store(enabled ? 1 : 0);
  s.CanId = id;
  s.Period = period;
  std::copy(data.begin(), data.end(), s.Data);
  s.Dlc = s.Length = static_cast<uint8_t>(data.size());
  s.SentCount.store(0);
}

// Due at the very first look: one tick more than the period has passed.
void MakeDue(TMessageSlot& s) { s.LastSent = TickNow() - s.Period - 1; }

// CAN frames as the scheduler handed them to the port.
std::vector<FakeFrame> CanFrames(const FakeAdapter& a) {
  std::vector<FakeFrame> out;
  for (const FakeFrame& f : a.Frames())
    if (f.Bytes[0] == 0x60) out.push_back(f);
  return out;
}

}  // namespace

class TransmitLoop : public ::testing::Test {
 protected:
  TransmitLoop() {
    h.W->Run.AdapterLog = false;  // CLOG lines only
  }
  ~TransmitLoop() override { SetTickOffset(0); }

  WorkerHarness h;
};

TEST_F(TransmitLoop, SendsDueSlotsInIndexOrderCountsEchoesAndLogsThem) {
  h.Block->MessageCount = 4;
  Load(h.Block->Messages[0], 0x7FF, Bytes({0x01, 0x02}), 100000);
  Load(h.Block->Messages[1], 0x555, Bytes({0x09}), 0, false);
  Load(h.Block->Messages[2], 0x800, {}, 100000);
  Load(h.Block->Messages[3], 0x80000123, Bytes({0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77, 0x88}), 100000);
  for (TMessageSlot& s : h.Block->Messages) MakeDue(s);
  h.Block->Messages[1].LastSent = 777;
  h.Block->Messages[1].SentCount.store(5);
  StopAfterFrames(*h.Adapter, *h.Block, 3);

  h.W->TransmitLoop();

  EXPECT_EQ(h.Block->State.load(), lsExchange);
  const auto frames = CanFrames(*h.Adapter);
  ASSERT_EQ(frames.size(), 3u);
  EXPECT_EQ(frames[0].Bytes, Bytes({0x60, 0x06, 0xFF, 0x1C, 0x00, 0x00, 0x01, 0x02}));
  EXPECT_EQ(frames[1].Bytes, Bytes({0x60, 0x04, 0x00, 0x40, 0x08, 0x00}));
  EXPECT_EQ(frames[2].Bytes,
            Bytes({0x60, 0x0C, 0x00, 0x40, 0x01, 0x23, 0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77, 0x88}));
  EXPECT_EQ(h.LogTexts(), (Texts{"TxD(CAN11): 000007FF: 01 02 ", "TxD(CAN29): 00000800: No Data",
                                 "TxD(CAN29): 00000123: 11 22 33 44 55 66 77 88 "}));
  for (int i : {0, 2, 3}) EXPECT_EQ(h.Block->Messages[i].SentCount.load(), 1u) << i;
  EXPECT_EQ(h.Block->Messages[1].SentCount.load(), 5u);
  EXPECT_EQ(h.Block->Messages[1].LastSent, 777u);
}

TEST_F(TransmitLoop, UnechoedSlotIsNotCountedNorLoggedButRetriedEachPeriod) {
  h.Block->MessageCount = 2;
  Load(h.Block->Messages[0], 0x100, Bytes({0xAA}), 0);
  Load(h.Block->Messages[1], 0x200, Bytes({0xBB}), 0);
  for (TMessageSlot& s : h.Block->Messages) MakeDue(s);
  const uint32_t initial = h.Block->Messages[0].LastSent;
  // Only identifier 100h goes unanswered (ID0 of 100h is 20h).
  h.Adapter->SetResponder([](const std::vector<uint8_t>& f) -> std::optional<FakeReply> {
    if (f[0] == 0x60 && f[2] == 0x20) return FakeReply::Silent();
    return std::nullopt;
  });
  StopAfterFrames(*h.Adapter, *h.Block, 6);

  h.W->TransmitLoop();

  // How the six frames split between the slots depends on how the tick
  // moves under the loop; each frame of 200h was echoed and counts.
  uint32_t echoed = 0;
  for (const FakeFrame& f : h.Adapter->Frames()) echoed += f.Bytes[0] == 0x60 && f.Bytes[2] == 0x40;
  EXPECT_EQ(h.Block->Messages[0].SentCount.load(), 0u);
  EXPECT_GE(echoed, 1u);
  EXPECT_EQ(h.Block->Messages[1].SentCount.load(), echoed);
  EXPECT_NE(h.Block->Messages[0].LastSent, initial);
  EXPECT_EQ(h.Block->LinkError.load(), 7u);
  EXPECT_EQ(h.LogTexts(), (Texts(echoed, "TxD(CAN11): 00000200: BB ")));
}

// Between two sends of a slot lie more than its period, counted from the
// tick read before the previous send; across the tick's wrap too.  Each
// send's own tick read lies between the previous one's and the port write,
// so the k-th write comes at least k * (period + 1) after bring-up.
TEST_F(TransmitLoop, SlotIsDueOnlyOnceItsPeriodIsStrictlyExceeded) {
  struct Case {
    const char* name;
    uint32_t period;
    int sends;
    bool acrossWrap;
  } cases[] = {
      {"period 0: once per tick value", 0, 30, false},
      {"period 20 across the wrap", 20, 4, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WorkerHarness w;
    w.W->Run.AdapterLog = false;
    if (c.acrossWrap) {
      SetTickOffset(0);
      SetTickOffset(0u - 40u - TickNow());
    }
    w.Block->MessageCount = 1;
    Load(w.Block->Messages[0], 0x123, Bytes({1}), c.period);
    const uint32_t bringUp = TickNow();
    w.Block->Messages[0].LastSent = bringUp;
    StopAfterFrames(*w.Adapter, *w.Block, c.sends);

    w.W->TransmitLoop();
    SetTickOffset(0);

    const auto frames = CanFrames(*w.Adapter);
    ASSERT_EQ(frames.size(), static_cast<std::size_t>(c.sends));
    for (int k = 1; k <= c.sends; ++k)
      EXPECT_GE(frames[k - 1].Tick - bringUp, k * (c.period + 1)) << "send " << k;
    if (c.acrossWrap) {
      EXPECT_LT(frames.back().Tick, bringUp) << "the tick did not wrap during the test";
    }
    EXPECT_EQ(w.Block->Messages[0].SentCount.load(), static_cast<uint32_t>(c.sends));
  }
}

TEST_F(TransmitLoop, EmptyTableSendsNothingButServesFlushRequestsUntilStop) {
  TTestDir dir;
  h.Block->ExeDir = dir.DirWithSlash();
  h.Block->MessageCount = 0;
  Load(h.Block->Messages[0], 0x123, Bytes({1}), 0);  // stale, never to be sent
  MakeDue(h.Block->Messages[0]);
  h.Block->Command.store(cmdAlive | cmdRun | cmdFlushLog);

  std::thread loop([&] { h.W->TransmitLoop(); });
  EXPECT_TRUE(Eventually([&] { return h.Block->Command.load() == (cmdAlive | cmdRun); }));
  h.Block->Command.store(cmdAlive);
  loop.join();

  EXPECT_EQ(h.Adapter->FrameCount(), 0u);
  EXPECT_EQ(h.Block->State.load(), lsExchange);
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.Path()), {}), 1);
}

TEST_F(TransmitLoop, FlushRequestDuringTheRunWritesTheLogAndTheRunGoesOn) {
  TTestDir dir;
  h.Block->ExeDir = dir.DirWithSlash();
  h.Block->MessageCount = 1;
  Load(h.Block->Messages[0], 0x123, Bytes({0x11}), 0);
  MakeDue(h.Block->Messages[0]);
  h.W->LogLine("before the request");
  h.Block->Command.store(cmdAlive | cmdRun | cmdFlushLog);
  uint16_t commandAtFirstFrame = 0;
  std::size_t filesAtFirstFrame = 0;
  int frames = 0;
  h.Adapter->OnFrame([&](const FakeFrame&) {
    if (++frames == 1) {
      commandAtFirstFrame = h.Block->Command.load();
      filesAtFirstFrame = static_cast<std::size_t>(std::distance(std::filesystem::directory_iterator(dir.Path()), {}));
    }
    if (frames == 2) h.Block->Command.store(cmdAlive);
  });

  h.W->TransmitLoop();

  EXPECT_EQ(commandAtFirstFrame, cmdAlive | cmdRun);
  EXPECT_EQ(filesAtFirstFrame, 1u);
  const auto file = *std::filesystem::directory_iterator(dir.Path());
  std::ifstream in(file.path(), std::ios::binary);
  std::stringstream content;
  content << in.rdbuf();
  EXPECT_EQ(WorkerHarness::SplitLog(content.str(), true), Texts{"before the request"});
  const Texts texts = h.LogTexts();
  ASSERT_EQ(texts.size(), 4u);
  EXPECT_EQ(texts[0].rfind("Continue ttyFAKE0 ", 0), 0u);
  EXPECT_EQ(texts[1].rfind("CAN SPEED=", 0), 0u);
  EXPECT_EQ(texts[2], "TxD(CAN11): 00000123: 11 ");
}

TEST_F(TransmitLoop, StopFromTheWindowEndsTheLoopAfterThePassUnderWay) {
  h.Block->MessageCount = 1;
  Load(h.Block->Messages[0], 0x123, Bytes({0x11}), 0);
  MakeDue(h.Block->Messages[0]);

  std::thread loop([&] { h.W->TransmitLoop(); });
  EXPECT_TRUE(Eventually([&] { return h.Adapter->FrameCount() >= 3; }));
  h.Block->Command.store(cmdAlive);
  loop.join();

  // Every frame was echoed, the one under way at the Stop included.
  EXPECT_EQ(h.Block->Messages[0].SentCount.load(), h.Adapter->FrameCount());
}

TEST_F(TransmitLoop, ARunReplacedByALaterStartEndsItsLoop) {
  h.Block->MessageCount = 1;
  Load(h.Block->Messages[0], 0x123, Bytes({0x11}), 0);
  MakeDue(h.Block->Messages[0]);
  h.Adapter->OnFrame([&](const FakeFrame&) { h.Block->StartSerial.store(h.W->Run.Serial + 1); });
  h.W->TransmitLoop();
  EXPECT_EQ(h.Adapter->FrameCount(), 1u);
}

TEST_F(TransmitLoop, ALineThatIsGoneEndsTheLoopWhileTheRunIsStillWanted) {
  h.Block->MessageCount = 1;
  Load(h.Block->Messages[0], 0x123, Bytes({0x11}), 0);
  MakeDue(h.Block->Messages[0]);
  h.Adapter->OnCode(0x60, FakeReply::EchoBack(), 2);
  h.Adapter->OnCode(0x60, FakeReply::WriteFails(EIO));

  h.W->TransmitLoop();  // returns by itself: nothing stores Stop

  EXPECT_EQ(h.Block->Command.load(), cmdAlive | cmdRun);
  EXPECT_TRUE(h.W->LineLost);
  EXPECT_EQ(h.Block->OsError.load(), static_cast<uint32_t>(EIO));
  EXPECT_EQ(h.Block->LinkError.load(), 0u);
  EXPECT_EQ(h.Adapter->FrameCount(), 3u) << "nothing more is written to a line that is gone";
  EXPECT_EQ(h.Block->Messages[0].SentCount.load(), 2u);
  EXPECT_EQ(h.LogTexts(), (Texts{"TxD(CAN11): 00000123: 11 ", "TxD(CAN11): 00000123: 11 "}));
}

TEST_F(TransmitLoop, AMissingEchoOnALiveLineDoesNotEndTheLoop) {
  h.Block->MessageCount = 1;
  Load(h.Block->Messages[0], 0x123, Bytes({0x11}), 0);
  MakeDue(h.Block->Messages[0]);
  h.Adapter->OnCode(0x60, FakeReply::Silent(), 1);
  h.Adapter->OnCode(0x60, FakeReply::WriteFails(EINVAL), 1);
  StopAfterFrames(*h.Adapter, *h.Block, 4);

  h.W->TransmitLoop();

  EXPECT_FALSE(h.W->LineLost);
  EXPECT_EQ(h.Adapter->FrameCount(), 4u);
  EXPECT_EQ(h.Block->Messages[0].SentCount.load(), 2u);
}
