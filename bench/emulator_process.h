#pragma once
// The emulated adapter as a program of its own (pellarin-emu) rather than a
// thread in here: its recording of every frame then stays out of the
// resident memory that the benchmarks measure.

#include <sys/types.h>

#include <string>

class TEmulatorProcess {
 public:
  // Starts pellarin-emu and waits for the device it offers.  The recording
  // goes to recordPath, its complaints to problemsPath.  Throws on failure.
  TEmulatorProcess(bool lineModel, const std::string& recordPath, const std::string& problemsPath);
  ~TEmulatorProcess();
  TEmulatorProcess(const TEmulatorProcess&) = delete;
  TEmulatorProcess& operator=(const TEmulatorProcess&) = delete;

  const std::string& SlavePath() const { return slavePath_; }
  pid_t Pid() const { return pid_; }
  // Ends the emulator and waits until its recording is written.  Throws
  // when it does not end well.
  void Finish();

 private:
  pid_t pid_ = -1;
  int out_ = -1;  // its standard output
  std::string slavePath_;
};
