// Watching a run through the link block, as the window's status display
// does, and telling of each change.

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "frame_content.h"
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

// What the worker shows while an adapter stays away, at 0.25 s a step (a
// stand-in for the 100 ms ticks that adds up without rounding).
struct TStep {
  int32_t State;
  uint32_t OsError;
  uint32_t LinkError;
  bool Failed;  // the worker counts a failed attempt
};

class RunMonitorRetrying : public RunMonitor {
 protected:
  // Plays the steps over and over, one Tick each, until `until` seconds.
  void Play(TRunMonitor& monitor, const std::vector<TStep>& steps, double until) {
    for (std::size_t i = 0; seconds < until; ++i) {
      const TStep& step = steps[i % steps.size()];
      block->State.store(step.State);
      block->OsError.store(step.OsError);
      block->LinkError.store(step.LinkError);
      if (step.Failed) block->FailedAttempts.fetch_add(1);
      seconds += 0.25;
      monitor.Tick(seconds);
    }
  }
  double seconds = 0.0;
};

TEST_F(RunMonitorRetrying, AVanishedAdapterIsToldOnceThenOnceAMinuteUntilItIsBack) {
  TRunMonitor monitor(*block, err.File(), false);
  Play(monitor, {{lsExchange, 0, 0, false}}, 0.25);
  Play(monitor, {{lsExchange, EIO, 0, false}}, 0.5);  // a write finds the line gone
  Play(monitor, {{lsIdle, EIO, 0, true}}, 0.75);
  // Each new attempt clears the errors and opens for a moment.
  const std::vector<TStep> away = {{lsPortOpen, 0, 0, false}, {lsIdle, ENOENT, 0, false}, {lsIdle, ENOENT, 0, true}};
  Play(monitor, away, 121.5);
  Play(monitor, {{lsPortOpen, 0, 0, false}}, 121.75);
  Play(monitor, {{lsAdapterInit, 0, 0, false}}, 122.0);
  Play(monitor, {{lsExchange, 0, 0, false}}, 122.25);
  // Lost again: a new episode tells its texts afresh.
  Play(monitor, {{lsIdle, ENOENT, 0, true}}, 122.5);
  EXPECT_EQ(err.Text(),
            "0.250 Exchange\n"
            "0.500 error -/Input/output error\n"
            "0.750 Idle\n"
            "1.000 OPEN /dev/ttyUSB0\n"
            "1.250 error -/No such file or directory\n"
            "60.750 still retrying after 81 failed attempts: Idle, error -/No such file or directory\n"
            "120.750 still retrying after 161 failed attempts: Idle, error -/No such file or directory\n"
            "122.000 Ostrik initialization\n"
            "122.250 Exchange\n"
            "122.250 error -/-\n"
            "122.500 Idle\n"
            "122.500 error -/No such file or directory\n");
}

TEST_F(RunMonitorRetrying, ASilentAdapterTellsItsFirstAttemptAndThenOnlyWhatIsNew) {
  TRunMonitor monitor(*block, err.File(), false);
  const std::vector<TStep> silent = {
      {lsPortOpen, 0, 0, false}, {lsAdapterInit, 0, 0, false}, {lsIdle, 0, leTxdError, false}, {lsIdle, 0, leTxdError, true}};
  Play(monitor, silent, 100.0);
  // The port goes (the adapter unplugged): a new error, then the two flap.
  const std::vector<TStep> flapping = {{lsIdle, ENOENT, 0, true}, {lsAdapterInit, 0, 0, false}, {lsIdle, 0, leTxdError, true}};
  Play(monitor, flapping, 130.0);
  EXPECT_EQ(err.Text(),
            "0.250 OPEN /dev/ttyUSB0\n"
            "0.500 Ostrik initialization\n"
            "0.750 Idle\n"
            "0.750 error TxD error/-\n"
            "61.000 still retrying after 61 failed attempts: Idle, error TxD error/-\n"
            "100.250 error -/No such file or directory\n"
            "121.000 still retrying after 156 failed attempts: Idle, error TxD error/-\n");
  EXPECT_FALSE(monitor.ReachedExchange());
  EXPECT_EQ(monitor.LastError(), "TxD error/-");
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

// 000h with no data is 53 bits: 100 a second at 125000 bit/s are 4.24 %.
TEST_F(RunMonitor, TheProgressLineTellsTheBusLoadOfTheFramesCountedBesideThePlan) {
  TFrameContent frame;
  frame.Period = 19;
  StoreFrame(*block, 0, frame);
  StoreFrame(*block, 1, frame);
  block->Messages[0].Enabled.store(1);
  const TPlannedLoad planned = PlannedLoadOf(*block, 125000);
  TRunMonitor monitor(*block, err.File(), true, planned);
  block->Messages[0].SentCount.store(60);
  block->Messages[1].SentCount.store(40);  // switched off by now, yet these went out
  monitor.Tick(1.0);
  EXPECT_EQ(err.Text(), "\r\033[Ksent 100 frames, 100 frames/s, bus load 4.2 % (planned 2.1 %)");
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
