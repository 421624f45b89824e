#pragma once
// A program run as a child process for a test or a benchmark: its standard
// output and error caught in files (or on descriptors of the caller's: a
// terminal, a pipe), its environment changed as asked, and, when the
// caller runs as root, optionally as the unprivileged user nobody, as
// setpriv would run it.  Its signal mask is empty whatever the caller's.

#include <sys/types.h>

#include <chrono>
#include <cstddef>
#include <optional>
#include <string>
#include <utility>
#include <vector>

struct TChildOptions {
  std::vector<std::string> Argv{};  // the program first
  // Set (a value) or unset (nullopt) in the child's environment.
  std::vector<std::pair<std::string, std::optional<std::string>>> Env{};
  bool AsOrdinaryUser = false;  // only makes a difference as root
  int StderrFd = -1;            // e.g. a terminal's slave side; else a file
  int StdoutFd = -1;            // e.g. a pipe or /dev/full; else a file
  int StdinFd = -1;             // else /dev/null
  // Standard descriptors the child starts without, as `2>&-` leaves them.
  std::vector<int> ClosedFds{};
  // Signals the child starts with ignored, as nohup or a background job of
  // a script leaves them.
  std::vector<int> IgnoredSignals{};
  // A session of its own whose controlling terminal is StdinFd (a
  // terminal's slave side): the child is what a login shell would be, and
  // closing the terminal's master side hangs it up.
  bool OwnSession = false;
  // The most address space the child may map (RLIMIT_AS), in bytes; 0
  // for no limit.  A program that reads without bound fails to allocate
  // rather than take the machine's memory.
  std::size_t AddressSpaceLimit = 0;
};

class TChild {
 public:
  explicit TChild(const TChildOptions& options);
  ~TChild();  // kills a child that is still running
  TChild(const TChild&) = delete;
  TChild& operator=(const TChild&) = delete;

  pid_t Pid() const { return pid_; }
  void Signal(int signal) const;
  // The exit status (128 + the signal for a child a signal ended), or
  // nullopt when it has not ended within timeout; it is killed then.
  std::optional<int> Wait(std::chrono::milliseconds timeout);
  bool Running();

  // The largest resident set of the child, in KiB, once it has ended; 0
  // before.
  long MaxResidentKb() const { return maxResidentKb_; }

  std::string Stdout() const;
  std::string Stderr() const;
  // Waits until standard output (or error) holds text; false when the
  // child ends or the time is up first.
  bool AwaitOutput(bool fromStderr, const std::string& text, std::chrono::milliseconds timeout);

 private:
  pid_t pid_ = -1;
  std::optional<int> status_;
  long maxResidentKb_ = 0;
  std::string outPath_;
  std::string errPath_;
};
