#pragma once
// The emulated adapter as a program of its own (pellarin-emu) rather than a
// thread in here: its recording of every frame then stays out of the
// resident memory that the benchmarks measure.

#include <sys/types.h>

#include <memory>
#include <string>
#include <vector>

#include "child_process.h"

class TEmulatorProcess {
 public:
  // Starts pellarin-emu and waits for the device it offers.  The recording
  // goes to recordPath; more holds further arguments (--kind slcan).
  // Throws on failure.
  TEmulatorProcess(bool lineModel, const std::string& recordPath, const std::vector<std::string>& more = {});
  ~TEmulatorProcess();
  TEmulatorProcess(const TEmulatorProcess&) = delete;
  TEmulatorProcess& operator=(const TEmulatorProcess&) = delete;

  const std::string& SlavePath() const { return slavePath_; }
  pid_t Pid() const { return child_->Pid(); }
  // Ends the emulator and waits until its recording is written.  Throws
  // when it does not end well.
  void Finish();
  // What it said of the commands it got that did not fit the adapter's
  // sequence, one line each; complete once it has finished.
  std::string Complaints() const { return child_->Stderr(); }

 private:
  std::unique_ptr<TChild> child_;
  std::string slavePath_;
  bool finished_ = false;
};
