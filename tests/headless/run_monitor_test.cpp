// Watching a run through the link block, as the window's status display
// does, and telling of each change.

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <memory>
#include <string>

#include "run_monitor.h"

namespace {

// Standard error as a string.
class TCapture {
 public:
  TCapture() : file_(open_memstream(&buffer_, &size_)) {}
  ~TCapture() {
    std::fclose(file_);
    std::free(buffer_);
  }
  TCapture(const TCapture&) = delete;
  TCapture& operator=(const TCapture&) = delete;
  std::FILE* File() { return file_; }
  std::string Text() {
    std::fflush(file_);
    return std::string(buffer_, size_);
  }

 private:
  char* buffer_ = nullptr;
  std::size_t size_ = 0;
  std::FILE* file_;
};

class RunMonitor : public ::testing::Test {
 protected:
  RunMonitor() {
    block->PortName.Assign("/dev/ttyUSB0");
    block->MessageCount = 2;
  }

  std::unique_ptr<TLinkBlock> block = std::make_unique<TLinkBlock>();
  TCapture err;
};

TEST_F(RunMonitor, TellsEachChangeOfStatusAndErrorOnce) {
  TRunMonitor monitor(*block, err.File(), false);
  monitor.Tick(0.0);  // Idle and no error: what a fresh window shows
  block->State.store(lsPortOpen);
  monitor.Tick(0.1);
  monitor.Tick(0.2);
  block->AdapterKind = 1;
  block->State.store(lsAdapterInit);
  monitor.Tick(0.3);
  block->State.store(99);  // no such state: the text stays
  monitor.Tick(0.4);
  block->LinkError.store(leTxdError);
  block->OsError.store(EIO);
  monitor.Tick(3.87);
  block->State.store(lsIdle);
  block->LinkError.store(0);
  block->OsError.store(0);
  monitor.Tick(4.0);
  EXPECT_EQ(err.Text(),
            "0.100 OPEN /dev/ttyUSB0\n"
            "0.300 Varnel initialization\n"
            "3.870 error TxD error/Input/output error\n"
            "4.000 Idle\n"
            "4.000 error -/-\n");
  EXPECT_EQ(monitor.LastError(), "TxD error/Input/output error") << "the last failure, not the clearing after it";
  EXPECT_FALSE(monitor.ReachedExchange());
}

TEST_F(RunMonitor, AnExchangeSeenBetweenTicksCounts) {
  TRunMonitor monitor(*block, err.File(), false);
  block->State.store(lsExchange);
  monitor.Poll();
  block->State.store(lsIdle);
  monitor.Tick(0.1);
  EXPECT_TRUE(monitor.ReachedExchange());
  EXPECT_EQ(err.Text(), "");
}

TEST_F(RunMonitor, TheProgressLineIsRedrawnEachSecondAndClearedForOtherLines) {
  TRunMonitor monitor(*block, err.File(), true);
  block->State.store(lsExchange);
  block->Messages[0].SentCount.store(600);
  block->Messages[1].SentCount.store(400);
  monitor.Tick(0.5);
  monitor.Tick(1.0);
  block->Messages[0].SentCount.store(1100);
  monitor.Tick(1.5);
  monitor.Tick(2.0);
  block->State.store(lsIdle);
  monitor.Tick(2.1);
  monitor.Finish();
  EXPECT_EQ(err.Text(),
            "0.500 Exchange\n"
            "\r\033[Ksent 1000 frames, 1000 frames/s"
            "\r\033[Ksent 1500 frames, 500 frames/s"
            "\r\033[K2.100 Idle\n");
}

TEST_F(RunMonitor, ANewBringUpStartsTheRateAgain) {
  TRunMonitor monitor(*block, err.File(), true);
  block->Messages[0].SentCount.store(5000);
  monitor.Tick(1.0);
  block->Messages[0].SentCount.store(300);  // the counts start again at a new bring-up
  monitor.Tick(2.0);
  EXPECT_NE(err.Text().find("sent 300 frames, 300 frames/s"), std::string::npos) << err.Text();
}

}  // namespace
