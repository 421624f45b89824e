#include "emulator_process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <vector>

namespace {

constexpr int kStartWaitMs = 10'000;

std::runtime_error Failure(const std::string& what) {
  return std::runtime_error(what + (errno != 0 ? std::string(": ") + std::strerror(errno) : ""));
}

// The first line the program prints: the device to open.
std::string ReadFirstLine(int fd) {
  std::string line;
  for (;;) {
    pollfd entry{fd, POLLIN, 0};
    if (poll(&entry, 1, kStartWaitMs) <= 0) throw Failure("pellarin-emu did not name its device");
    char c = 0;
    const ssize_t n = read(fd, &c, 1);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) throw Failure("pellarin-emu ended before naming its device");
    if (c == '\n') return line;
    line += c;
  }
}

}  // namespace

TEmulatorProcess::TEmulatorProcess(bool lineModel, const std::string& recordPath,
                                   const std::string& problemsPath) {
  int pipeFds[2];
  if (pipe2(pipeFds, O_CLOEXEC) != 0) throw Failure("pipe");
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, pipeFds[1], STDOUT_FILENO);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, problemsPath.c_str(),
                                   O_WRONLY | O_CREAT | O_TRUNC, 0644);
  std::vector<std::string> args{PELLARIN_EMU_PATH, "--record", recordPath};
  if (lineModel) args.emplace_back("--line-model");
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  const int error = posix_spawn(&pid_, PELLARIN_EMU_PATH, &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  close(pipeFds[1]);
  out_ = pipeFds[0];
  if (error != 0) {
    pid_ = -1;
    errno = error;
    close(out_);
    throw Failure(std::string("cannot start ") + PELLARIN_EMU_PATH);
  }
  try {
    slavePath_ = ReadFirstLine(out_);
  } catch (...) {
    Finish();
    throw;
  }
}

TEmulatorProcess::~TEmulatorProcess() {
  try {
    Finish();
  } catch (...) {
    // Already reported by whoever finished it, or of no interest while unwinding.
  }
}

void TEmulatorProcess::Finish() {
  if (pid_ < 0) return;
  const pid_t pid = pid_;
  pid_ = -1;
  kill(pid, SIGTERM);
  int status = 0;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  close(out_);
  out_ = -1;
  errno = 0;
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) throw Failure("pellarin-emu did not end well");
}
