// A run on a SocketCAN interface, on this machine: whatever its kernel has
// (most build machines have no CAN at all), the run tells why it cannot
// send, retries as on a serial port that is not there, never touches the
// serial layer, and ends on Stop.  What it does on a real CAN stack is
// tested in a guest kernel (tests/guest).

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cerrno>

#include "kernel_can.h"
#include "link_error.h"
#include "os_message.h"
#include "worker_fixture.h"

namespace {

TEST_F(WorkerFixture, ASocketCanRunSaysWhyItCannotSendAndRetriesUntilStop) {
  std::atomic<int> serialOpens{0};
  StartWorker([&serialOpens] {
    ++serialOpens;
    return MakeSystemSerialPort();
  });
  AddSlot(0x123, 10, {1, 2});
  Start("vcan97", akSocketCan);
  const bool can = KernelHasCan();
  const uint32_t wantOs = can ? ENODEV : EAFNOSUPPORT;
  const uint32_t wantLink = can ? 0 : leCanNoStack;
  ASSERT_TRUE(WaitUntil([&] { return block->FailedAttempts.load() >= 2; }));
  EXPECT_EQ(block->OsError.load(), wantOs);
  EXPECT_EQ(block->LinkError.load(), wantLink);
  EXPECT_NE(State(), lsExchange);
  Stop();
  ASSERT_TRUE(WaitUntil([&] { return RunEnded(); }));
  EXPECT_EQ(block->Messages[0].SentCount.load(), 0u);
  EXPECT_EQ(serialOpens.load(), 0) << "a CAN interface went to the serial layer";

  const std::vector<std::string> log = LogTexts();
  const auto count = [&log](const std::string& text) { return std::count(log.begin(), log.end(), text); };
  const long attempts = count("Close vcan97");
  EXPECT_GE(attempts, 3);
  EXPECT_EQ(count(SystemMessage(wantOs)), attempts);
  if (!can) {
    EXPECT_EQ(count("no SocketCAN in this kernel (modprobe can-raw)"), attempts);
  }
}

}  // namespace
