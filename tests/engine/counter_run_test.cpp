// A counter belongs to the run: it goes on across an adapter that vanishes
// and comes back, and a new Start begins at MIN again.

#include <gtest/gtest.h>

#include <cerrno>

#include "fake_port.h"
#include "frame_content.h"
#include "worker_fixture.h"

namespace {

class CounterRun : public WorkerFixture {
 protected:
  // Byte 0 counts 0..255; byte 1 is fixed.
  void LoadCountingSlot() {
    TFrameContent f;
    f.CanId = 0x321;
    f.Period = 1;
    f.Length = 2;
    f.Data[1] = 0x5A;
    f.Rules.Counter = {.On = true, .Byte = 0, .Start = 0, .Width = 8, .Min = 0, .Max = 255, .Step = 1};
    block->Messages[0].Enabled.store(1);
    StoreFrame(*block, 0, f);
    block->MessageCount = 1;
  }
  // The counter byte of every CAN frame written, in order.
  std::vector<int> Counters() const {
    std::vector<int> out;
    for (const FakeFrame& f : adapter->Frames())
      if (f.Bytes.at(0) == 0x60) out.push_back(f.Bytes.at(6));
    return out;
  }
  std::size_t CanFrames() const { return Counters().size(); }

  std::shared_ptr<FakeAdapter> adapter = std::make_shared<FakeAdapter>();
};

TEST_F(CounterRun, GoesOnAcrossALostLineAndStartsAgainAtANewStart) {
  LoadCountingSlot();
  // Three frames echoed, the fourth finds the line gone; the run opens the
  // port again and the adapter answers from then on.
  adapter->OnCode(0x60, FakeReply::EchoBack(), 3);
  adapter->OnCode(0x60, FakeReply::WriteFails(EIO), 1);
  StartWorker(FakePortFactory(adapter));
  Start("ttyCOUNT", 0, false, false);
  ASSERT_TRUE(WaitUntil([&] { return CanFrames() >= 8; }));
  Stop();
  ASSERT_TRUE(WaitUntil([&] { return RunEnded(); }));
  EXPECT_EQ(adapter->CallsOf(FakeCallKind::Open).size(), 2u);
  const std::vector<int> firstRun = Counters();

  Start("ttyCOUNT", 0, false, false);
  ASSERT_TRUE(WaitUntil([&] { return CanFrames() >= firstRun.size() + 3; }));
  Stop();
  ASSERT_TRUE(WaitUntil([&] { return RunEnded(); }));

  // 0 1 2 echoed; 3 lost with the line and sent again on the new line.
  const std::vector<int> all = Counters();
  for (std::size_t i = 0; i < firstRun.size(); ++i)
    EXPECT_EQ(firstRun[i], i <= 3 ? static_cast<int>(i) : static_cast<int>(i) - 1) << "frame " << i;
  EXPECT_EQ(all[firstRun.size()], 0) << "a new Start begins at MIN";
  EXPECT_EQ(all[firstRun.size() + 1], 1);
}

}  // namespace
