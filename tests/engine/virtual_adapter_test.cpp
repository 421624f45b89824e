// The built-in virtual adapter: a run on its port name reaches the
// exchange with the emulator of the run's kind, and ends it at the close.

#include <gtest/gtest.h>

#include <cerrno>

#include "virtual_port.h"
#include "worker_fixture.h"

namespace {

class VirtualAdapter : public WorkerFixture, public ::testing::WithParamInterface<uint8_t> {};

TEST_P(VirtualAdapter, RunOnTheVirtualPortCountsFrames) {
  const uint8_t kind = GetParam();
  AddSlot(0x123, 10, {0x01, 0x02});
  auto* worker = new TC1(true);
  worker->Link = block.get();
  worker->PortFactory = [worker] { return MakeVirtualAwarePort(worker->Run.AdapterKind); };
  worker->Resume();
  ASSERT_TRUE(WaitUntil([&] { return Command() == cmdAlive; }));
  Start(kVirtualPortName, kind);
  ASSERT_TRUE(WaitUntil([&] { return State() == lsExchange && block->Messages[0].SentCount.load() >= 5; }));
  Stop();
  ASSERT_TRUE(WaitUntil([&] { return RunEnded(); }));
  EXPECT_EQ(block->OsError.load(), 0u);
  EXPECT_EQ(block->LinkError.load(), 0u);
  const auto log = LogTexts();
  ASSERT_FALSE(log.empty());
  EXPECT_EQ(log.front(), std::string("Open ") + kVirtualPortName + " Baud=833333(833333) RTO=1000");
  EXPECT_EQ(log.back(), std::string("Close ") + kVirtualPortName);
  ASSERT_TRUE(RequestWorkerEnd(*block));
  ASSERT_TRUE(WaitUntil([&] { return Command() == stWorkerDone; }));
}

INSTANTIATE_TEST_SUITE_P(Kinds, VirtualAdapter, ::testing::Values(0, 1));

TEST(VirtualAdapterPort, OtherNamesGoToTheSystemPort) {
  auto port = MakeVirtualAwarePort(0);
  EXPECT_FALSE(port->Open("/nonexistent/pellarin-port"));
  EXPECT_EQ(port->LastError(), static_cast<uint32_t>(ENOENT));
}

}  // namespace
