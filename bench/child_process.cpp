#include "child_process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <thread>

namespace {

using TClock = std::chrono::steady_clock;

int WaitStatus(pid_t pid) {
  int status = 0;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  return status;
}

}  // namespace

TChildProcess::TChildProcess(const std::vector<std::string>& args, int piped, const std::string& otherPath) {
  int pipeFds[2];
  if (pipe2(pipeFds, O_CLOEXEC) != 0) throw std::runtime_error(std::string("pipe: ") + std::strerror(errno));
  const int other = piped == STDOUT_FILENO ? STDERR_FILENO : STDOUT_FILENO;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, pipeFds[1], piped);
  posix_spawn_file_actions_addopen(&actions, other, otherPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  std::vector<std::string> copies = args;
  std::vector<char*> argv;
  for (std::string& a : copies) argv.push_back(a.data());
  argv.push_back(nullptr);
  const int error = posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  close(pipeFds[1]);
  pipe_ = pipeFds[0];
  if (error != 0) {
    pid_ = -1;
    close(pipe_);
    throw std::runtime_error("cannot start " + args.at(0) + ": " + std::strerror(error));
  }
}

TChildProcess::~TChildProcess() {
  if (pid_ >= 0) Terminate();
  if (pipe_ >= 0) close(pipe_);
}

std::optional<std::string> TChildProcess::ReadLine(std::chrono::milliseconds timeout) {
  const TClock::time_point end = TClock::now() + timeout;
  for (;;) {
    if (const std::size_t newline = pending_.find('\n'); newline != std::string::npos) {
      std::string line = pending_.substr(0, newline);
      pending_.erase(0, newline + 1);
      return line;
    }
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - TClock::now()).count();
    pollfd entry{pipe_, POLLIN, 0};
    if (left <= 0 || poll(&entry, 1, static_cast<int>(left)) <= 0) return std::nullopt;
    char buffer[512];
    const ssize_t n = read(pipe_, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return std::nullopt;
    pending_.append(buffer, static_cast<std::size_t>(n));
  }
}

int TChildProcess::Terminate() {
  if (pid_ < 0) throw std::logic_error("the child has ended already");
  const pid_t pid = pid_;
  pid_ = -1;
  kill(pid, SIGTERM);
  return WaitStatus(pid);
}

std::optional<int> TChildProcess::WaitFor(std::chrono::milliseconds timeout) {
  const TClock::time_point end = TClock::now() + timeout;
  for (;;) {
    int status = 0;
    const pid_t ended = waitpid(pid_, &status, WNOHANG);
    if (ended == pid_) {
      pid_ = -1;
      return status;
    }
    if (ended < 0 && errno != EINTR) throw std::runtime_error(std::string("waitpid: ") + std::strerror(errno));
    if (TClock::now() > end) return std::nullopt;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}
