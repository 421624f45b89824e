#include "child_process.h"

#include <fcntl.h>
#include <grp.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <thread>

namespace {

constexpr uid_t kNobody = 65534;

std::string TempFile(const char* what) {
  // mkstemp overwrites the XXXXXX in place, so the pattern has to be a writable string.
  std::string pattern = (std::filesystem::temp_directory_path() / ("pellarin-child-" + std::string(what) + "-XXXXXX")).string();
  const int fd = mkstemp(pattern.data());
  if (fd < 0) throw std::runtime_error("mkstemp failed");
  ::close(fd);
  return pattern;
}

std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// This process's environment with the changes asked for, as NAME=value.
std::vector<std::string> Environment(const TChildOptions& o) {
  std::vector<std::string> env;
  for (char** e = environ; *e != nullptr; ++e) {
    const std::string entry = *e;
    const std::string name = entry.substr(0, entry.find('='));
    bool changed = false;
    // Names must match whole: a change to PATH leaves PATHEXT alone. Both set and unset variables
    // are dropped here, and the set ones are appended below.
    for (const auto& change : o.Env) changed |= change.first == name;
    if (!changed) env.push_back(entry);
  }
  for (const auto& [name, value] : o.Env)
    if (value) env.push_back(name + "=" + *value);
  return env;
}

std::vector<char*> Pointers(const std::vector<std::string>& texts) {
  std::vector<char*> pointers;
  // The pointers borrow from texts, which must outlive them unchanged. execve wants the closing
  // null.
  for (const std::string& t : texts) pointers.push_back(const_cast<char*>(t.c_str()));
  pointers.push_back(nullptr);
  return pointers;
}

// In the child, between fork and exec, where other threads' locks may be
// held: system calls only.
[[noreturn]] void Exec(const TChildOptions& o, char* const* argv, char* const* envp, int out, int err) {
  ::dup2(o.StdoutFd >= 0 ? o.StdoutFd : out, STDOUT_FILENO);
  ::dup2(o.StderrFd >= 0 ? o.StderrFd : err, STDERR_FILENO);
  ::dup2(o.StdinFd >= 0 ? o.StdinFd : ::open("/dev/null", O_RDONLY), STDIN_FILENO);
  if (o.OwnSession && (::setsid() < 0 || ::ioctl(STDIN_FILENO, TIOCSCTTY, 0) != 0)) ::_exit(125);
  for (const int fd : o.ClosedFds) ::close(fd);
  // Whatever this process ignores (a test run under nohup) is not passed on.
  struct sigaction action {};
  action.sa_handler = SIG_DFL;
  for (int s = 1; s < 32; ++s) ::sigaction(s, &action, nullptr);  // the standard signals
  action.sa_handler = SIG_IGN;
  for (const int s : o.IgnoredSignals) ::sigaction(s, &action, nullptr);
  sigset_t none;
  sigemptyset(&none);
  ::sigprocmask(SIG_SETMASK, &none, nullptr);
  if (o.AddressSpaceLimit > 0) {
    const rlimit limit{o.AddressSpaceLimit, o.AddressSpaceLimit};
    if (::setrlimit(RLIMIT_AS, &limit) != 0) ::_exit(124);
  }
  if (o.AsOrdinaryUser && ::geteuid() == 0) {
    if (::setgroups(0, nullptr) != 0 || ::setgid(kNobody) != 0 || ::setuid(kNobody) != 0) ::_exit(126);
  }
  ::execve(argv[0], argv, envp);
  ::_exit(127);
}

}  // namespace

TChild::TChild(const TChildOptions& options) : outPath_(TempFile("out")), errPath_(TempFile("err")) {
  // Everything that allocates is done before fork, since the child may only make system calls.
  const std::vector<char*> argv = Pointers(options.Argv);
  const std::vector<std::string> env = Environment(options);
  const std::vector<char*> envp = Pointers(env);
  // The copies dup2 makes lose the close-on-exec flag, so the program inherits those and not these
  // originals.
  const int out = ::open(outPath_.c_str(), O_WRONLY | O_CLOEXEC);
  const int err = ::open(errPath_.c_str(), O_WRONLY | O_CLOEXEC);
  pid_ = ::fork();
  if (pid_ == 0) Exec(options, argv.data(), envp.data(), out, err);
  ::close(out);
  ::close(err);
  if (pid_ < 0) throw std::runtime_error("fork failed");
}

TChild::~TChild() {
  if (Running()) {
    Signal(SIGKILL);
    Wait(std::chrono::seconds(10));
  }
  std::error_code ignored;
  std::filesystem::remove(outPath_, ignored);
  std::filesystem::remove(errPath_, ignored);
}

void TChild::Signal(int signal) const {
  // A pid of 0 or -1 would make kill signal a whole group or every process it may reach.
  if (pid_ > 0) ::kill(pid_, signal);
}

bool TChild::Running() {
  if (status_ || pid_ <= 0) return false;
  int raw = 0;
  struct rusage usage {};
  if (::wait4(pid_, &raw, WNOHANG, &usage) != pid_) return true;
  maxResidentKb_ = usage.ru_maxrss;
  status_ = WIFEXITED(raw) ? WEXITSTATUS(raw) : 128 + WTERMSIG(raw);
  return false;
}

std::optional<int> TChild::Wait(std::chrono::milliseconds timeout) {
  const auto end = std::chrono::steady_clock::now() + timeout;
  while (Running()) {
    if (std::chrono::steady_clock::now() > end) {
      // Stays until the killed child is reaped, so no zombie is left.
      Signal(SIGKILL);
      while (Running()) std::this_thread::sleep_for(std::chrono::milliseconds(5));
      return std::nullopt;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return status_;
}

// Stays empty when StdoutFd sent the output elsewhere; AwaitOutput then finds nothing here.
std::string TChild::Stdout() const { return ReadAll(outPath_); }

bool TChild::AwaitOutput(bool fromStderr, const std::string& text, std::chrono::milliseconds timeout) {
  const auto end = std::chrono::steady_clock::now() + timeout;
  for (;;) {
    // Read before looking at the end, so that the last words count.
    const bool running = Running();
    // Rereads the whole file each round, so text that arrives in several writes is still found.
    if ((fromStderr ? Stderr() : Stdout()).find(text) != std::string::npos) return true;
    if (!running || std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
}
std::string TChild::Stderr() const { return ReadAll(errPath_); }
