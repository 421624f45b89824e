#pragma once
// The emulated adapter as a program of its own (pellarin-emu) rather than a
// thread in here: its recording of every frame then stays out of the
// resident memory that the benchmarks measure.

#include <sys/types.h>

#include <memory>
#include <string>

#include "child_process.h"

class TEmulatorProcess {
 public:
  // Starts pellarin-emu and waits for the device it offers.  The recording
  // goes to recordPath, its complaints to problemsPath.  Throws on failure.
  TEmulatorProcess(bool lineModel, const std::string& recordPath, const std::string& problemsPath);
  ~TEmulatorProcess();
  TEmulatorProcess(const TEmulatorProcess&) = delete;
  TEmulatorProcess& operator=(const TEmulatorProcess&) = delete;

  const std::string& SlavePath() const { return slavePath_; }
  pid_t Pid() const { return child_ ? child_->Pid() : -1; }
  // Ends the emulator and waits until its recording is written.  Throws
  // when it does not end well.
  void Finish();

 private:
  std::unique_ptr<TChildProcess> child_;
  std::string slavePath_;
};
