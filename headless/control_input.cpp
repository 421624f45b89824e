#include "control_input.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "control_line.h"
#include "os_message.h"
#include "quoted_text.h"

namespace {

// Enough of a line to hold the longest that reads, its CR, and one more
// character to tell that it is longer.
constexpr std::size_t kKeptOfALine = kMaxControlLine + 2;

// Per call at most this much, so that a long file does not hold up the
// watch loop that calls.
constexpr int kReadsPerTake = 16;

bool ReadsOnAfterEnd(int fd) {
  struct stat st {};
  return (::fstat(fd, &st) == 0 && S_ISFIFO(st.st_mode)) || ::isatty(fd) == 1;
}

}  // namespace

std::unique_ptr<TControlInput> TControlInput::Open(const std::string& path, std::string& error) {
  if (path == "-") {
    // A run started in the background (&) would be stopped by the first
    // read of its terminal; the read fails instead, and the run goes on.
    if (::isatty(STDIN_FILENO) == 1) ::signal(SIGTTIN, SIG_IGN);
    return std::unique_ptr<TControlInput>(new TControlInput(STDIN_FILENO, false));
  }
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) {
    error = "the control file " + EscapedText(path, kQuotedPathMost) +
            " cannot be opened: " + SystemMessage(static_cast<uint32_t>(errno));
    return nullptr;
  }
  struct stat st {};
  if (::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) {
    ::close(fd);
    error = "the control file " + EscapedText(path, kQuotedPathMost) + " is a folder";
    return nullptr;
  }
  return std::unique_ptr<TControlInput>(new TControlInput(fd, true));
}

TControlInput::TControlInput(int fd, bool owned) : fd_(fd), owned_(owned), readsOnAfterEnd_(ReadsOnAfterEnd(fd)) {}

TControlInput::~TControlInput() {
  if (owned_) ::close(fd_);
}

TControlRead TControlInput::Take() {
  TControlRead got;
  for (int i = 0; i < kReadsPerTake && !ended_; ++i) {
    // Only what poll says is there is read, so that no read can wait, also
    // on standard input, whose blocking mode is shared with other programs.
    pollfd ready{fd_, POLLIN, 0};
    if (::poll(&ready, 1, 0) <= 0) break;
    char buffer[4096];
    const ssize_t n = ::read(fd_, buffer, sizeof buffer);
    if (n > 0) {
      Add(buffer, static_cast<std::size_t>(n), got.Lines);
      continue;
    }
    if (n < 0 && (errno == EAGAIN || errno == EINTR)) break;
    if (n < 0) got.Error = SystemMessage(static_cast<uint32_t>(errno));
    EndLine(got.Lines);
    ended_ = n < 0 || !readsOnAfterEnd_;
    break;
  }
  return got;
}

void TControlInput::Add(const char* bytes, std::size_t count, std::vector<std::string>& lines) {
  for (std::size_t i = 0; i < count; ++i) {
    if (bytes[i] == '\n') {
      if (!passingOver_) lines.push_back(std::move(partial_));
      partial_.clear();
      passingOver_ = false;
    } else if (!passingOver_) {
      partial_ += bytes[i];
      // Too long already: handed on now, to be refused, and the rest of
      // it passed over, so that a line that never ends (/dev/zero) is
      // refused at once rather than never.
      if (partial_.size() == kKeptOfALine) {
        lines.push_back(std::move(partial_));
        partial_.clear();
        passingOver_ = true;
      }
    }
  }
}

void TControlInput::EndLine(std::vector<std::string>& lines) {
  passingOver_ = false;
  if (partial_.empty()) return;
  lines.push_back(std::move(partial_));
  partial_.clear();
}
