// The two places where the window's commands and the worker can cross:
// the close against the worker's first step, and a Start that arrives
// while the previous run is still winding down.

#include <gtest/gtest.h>

#include "fake_port.h"
#include "worker_fixture.h"

namespace {

// Milliseconds between the worker's start and the close; -1 closes first.
class RaceClose : public ::testing::TestWithParam<int> {};

TEST_P(RaceClose, CloseNeverWaitsForGoodAndTheWorkerAlwaysEnds) {
  auto block = std::make_unique<TLinkBlock>();
  block->Command.store(stWorkerDone);
  auto* worker = new TC1(true);
  worker->Link = block.get();
  worker->PortFactory = FakePortFactory(std::make_shared<FakeAdapter>());

  const int delay = GetParam();
  bool waits = false;
  if (delay < 0) waits = RequestWorkerEnd(*block);
  worker->Resume();
  if (delay >= 0) {
    std::this_thread::sleep_for(std::chrono::milliseconds(delay));
    waits = RequestWorkerEnd(*block);
  }
  if (delay < 0) {
    EXPECT_FALSE(waits);
  }
  // Whether the close had to wait or not, the worker must reach its end:
  // a worker that started after the close found nothing to wait for would
  // otherwise run on with no end request.
  EXPECT_TRUE(WaitUntil([&] { return block->Command.load() == stWorkerDone; }))
      << "waits=" << waits << " word=" << block->Command.load();
  std::this_thread::sleep_for(std::chrono::milliseconds(10));
}

INSTANTIATE_TEST_SUITE_P(Race, RaceClose, ::testing::Values(-1, 0, 0, 0, 1, 2, 5, 10, 25, 60));

// Milliseconds between Stop and the next Start; the shut-down is slowed so
// that the Start falls into each phase of the wind-down.
class RaceStart : public WorkerFixture, public ::testing::WithParamInterface<int> {};

TEST_P(RaceStart, StartDuringWindDownStartsACleanRunUnderItsOwnParameters) {
  auto adapter = std::make_shared<FakeAdapter>();
  adapter->OnFrame([](const FakeFrame& f) {
    if (f.Bytes[0] == 0x53 && f.Bytes.size() > 2 && f.Bytes[2] == 0xFF && f.Bytes[3] == 0xFF)
      std::this_thread::sleep_for(std::chrono::milliseconds(60));  // the shut-down's 53h
  });
  AddSlot(0x10, 2, {0x01});
  StartWorker(FakePortFactory(adapter));
  Start("ttyA");
  ASSERT_TRUE(WaitUntil([&] { return block->Messages[0].SentCount.load() > 2; }));

  Stop();
  std::this_thread::sleep_for(std::chrono::milliseconds(GetParam()));
  Start("ttyB", 1);

  // The window shows the running layout from now on; the run it shows must
  // really come, under the new parameters, and stay.
  ASSERT_TRUE(WaitUntil([&] {
    const auto opens = adapter->CallsOf(FakeCallKind::Open);
    return !opens.empty() && opens.back().PortName == "ttyB" && State() == lsExchange;
  })) << "the Start was lost";
  EXPECT_TRUE(Command() & cmdRun);
  EXPECT_EQ(block->AdapterKind, 1);

  const auto opens = adapter->CallsOf(FakeCallKind::Open);
  size_t onB = 0;
  for (const auto& call : opens) onB += call.PortName == "ttyB";
  EXPECT_EQ(onB, 1u) << "one clean run on the new port";
  EXPECT_EQ(opens.front().PortName, "ttyA");

  Stop();
  ASSERT_TRUE(WaitUntil([&] { return RunEnded(); }));
}

INSTANTIATE_TEST_SUITE_P(Race, RaceStart, ::testing::Values(0, 1, 5, 20, 50, 90, 140, 200));

}  // namespace

namespace {

TEST(RaceFirstStep, StartBeforeTheWorkersFirstStepRunsAndKeepsTheWorkerAlive) {
  auto block = std::make_unique<TLinkBlock>();
  block->Command.store(stWorkerDone);
  auto adapter = std::make_shared<FakeAdapter>();
  auto* worker = new TC1(true);
  worker->Link = block.get();
  worker->PortFactory = FakePortFactory(adapter);
  TRunParams p;
  p.PortName = "ttyEARLY";
  PublishRunParams(*block, p);
  block->Command.store(cmdAlive | cmdRun, std::memory_order_release);
  worker->Resume();
  ASSERT_TRUE(WaitUntil([&] { return !adapter->CallsOf(FakeCallKind::Open).empty(); }));
  block->Command.store(cmdAlive, std::memory_order_release);
  ASSERT_TRUE(WaitUntil([&] { return block->RunActive.load() == 0 && block->Command.load() == cmdAlive; }));
  std::this_thread::sleep_for(std::chrono::milliseconds(60));
  EXPECT_EQ(block->Command.load(), cmdAlive) << "the worker must still be alive after the run";
  ASSERT_TRUE(RequestWorkerEnd(*block));
  ASSERT_TRUE(WaitUntil([&] { return block->Command.load() == stWorkerDone; }));
  std::this_thread::sleep_for(std::chrono::milliseconds(10));
}

}  // namespace
