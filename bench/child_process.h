#pragma once
// A program run as a child of the benchmarks: one of its output streams
// comes back through a pipe, line by line, the other goes to a file.

#include <sys/types.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

class TChildProcess {
 public:
  // Starts args[0] with args.  Its stream `piped` (STDOUT_FILENO or
  // STDERR_FILENO) comes through the pipe, the other goes to otherPath.
  // Throws when it cannot start.
  TChildProcess(const std::vector<std::string>& args, int piped, const std::string& otherPath);
  // Ends it with SIGTERM if it still runs.
  ~TChildProcess();
  TChildProcess(const TChildProcess&) = delete;
  TChildProcess& operator=(const TChildProcess&) = delete;

  pid_t Pid() const { return pid_; }
  // The next line on the pipe, without its '\n'; nullopt when none comes in
  // time or the stream has ended.
  std::optional<std::string> ReadLine(std::chrono::milliseconds timeout);
  // Sends SIGTERM and waits for the end; returns the wait status.
  int Terminate();
  // The wait status once it has ended of itself; nullopt if it has not in time.
  std::optional<int> WaitFor(std::chrono::milliseconds timeout);

 private:
  pid_t pid_ = -1;
  int pipe_ = -1;
  std::string pending_;  // read from the pipe, not yet a whole line
};
