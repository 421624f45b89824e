#include "bounded_input.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace {

constexpr std::size_t kChunk = 65536;

int LastError() { return errno != 0 ? errno : EIO; }

}  // namespace

TBoundedInput::~TBoundedInput() {
  if (fd_ >= 0) ::close(fd_);
}

bool TBoundedInput::Fail(TInputFault fault, int error) {
  fault_ = fault;
  errno_ = error;
  return false;
}

bool TBoundedInput::Open(const std::string& path) {
  errno = 0;
  // Non-blocking: a named pipe opens at once, and a pipe without a writer
  // yet reads as nothing to read rather than as its end (poll waits for the
  // writer).  The descriptor is our own, so that standard input's mode,
  // shared with other programs, stays as it is.
  fd_ = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  // A socket on standard input cannot be opened anew: read it as it is.
  if (fd_ < 0 && errno == ENXIO && path == "/dev/stdin") fd_ = ::fcntl(STDIN_FILENO, F_DUPFD_CLOEXEC, 0);
  return fd_ >= 0 || Fail(TInputFault::System, LastError());
}

bool TBoundedInput::Fill() {
  if (ended_ || fault_ != TInputFault::None) return false;
  const int timeout = bounds_.Stall.count() > 0 ? static_cast<int>(bounds_.Stall.count()) : -1;
  for (;;) {
    pollfd ready{fd_, POLLIN, 0};
    const int polled = ::poll(&ready, 1, timeout);
    if (polled < 0 && errno == EINTR) continue;
    if (polled < 0) return Fail(TInputFault::System, LastError());
    if (polled == 0) return Fail(TInputFault::Stalled);
    const std::size_t had = buffer_.size();
    buffer_.resize(had + kChunk);
    const ssize_t n = ::read(fd_, buffer_.data() + had, kChunk);
    const int error = errno;
    buffer_.resize(had + (n > 0 ? static_cast<std::size_t>(n) : 0));
    if (n > 0) return true;
    if (n == 0) {
      ended_ = true;
      return false;
    }
    if (error != EAGAIN && error != EINTR) return Fail(TInputFault::System, error != 0 ? error : EIO);
  }
}

bool TBoundedInput::ReadAll(std::string& bytes) {
  buffer_.clear();
  struct stat info {};
  // A plain file says its size: one larger than the bound is not read at all.
  if (bounds_.MostBytes > 0 && ::fstat(fd_, &info) == 0 && S_ISREG(info.st_mode) &&
      static_cast<unsigned long long>(info.st_size) > bounds_.MostBytes)
    return Fail(TInputFault::TooLarge);
  while (Fill())
    if (bounds_.MostBytes > 0 && buffer_.size() > bounds_.MostBytes) {
      Fail(TInputFault::TooLarge);
      break;
    }
  bytes = std::move(buffer_);
  buffer_.clear();
  return fault_ == TInputFault::None;
}

bool TBoundedInput::NextLine(std::string_view& line, bool& unended) {
  unended = false;
  for (;;) {
    const char* data = buffer_.data();
    const void* lf = std::memchr(data + scanned_, '\n', buffer_.size() - scanned_);
    const std::size_t end = lf ? static_cast<std::size_t>(static_cast<const char*>(lf) - data) : buffer_.size();
    if (bounds_.MostLineBytes > 0 && end - begin_ > bounds_.MostLineBytes) return Fail(TInputFault::LineTooLong);
    if (lf) {
      line = std::string_view(data + begin_, end - begin_);
      begin_ = scanned_ = end + 1;
      return true;
    }
    scanned_ = end;
    // What is left of the buffer is the start of one line: it moves to
    // the front, so that the buffer holds no more than a line and a read.
    buffer_.erase(0, begin_);
    scanned_ -= begin_;
    begin_ = 0;
    if (!Fill()) {
      if (fault_ != TInputFault::None || buffer_.empty()) return false;
      line = std::string_view(buffer_.data(), buffer_.size());
      unended = true;
      begin_ = scanned_ = buffer_.size();
      return true;
    }
  }
}

bool TBoundedInput::StartsWith(std::string_view prefix) {
  while (buffer_.size() - begin_ < prefix.size())
    if (!Fill()) break;
  return std::string_view(buffer_).substr(begin_).substr(0, prefix.size()) == prefix;
}

std::size_t TBoundedInput::ReadSome(char* out, std::size_t most) {
  if (begin_ == buffer_.size()) {
    buffer_.clear();
    begin_ = scanned_ = 0;
    if (!Fill()) return 0;
  }
  const std::size_t n = std::min(most, buffer_.size() - begin_);
  std::memcpy(out, buffer_.data() + begin_, n);
  begin_ += n;
  scanned_ = std::max(scanned_, begin_);
  return n;
}

long long TBoundedInput::PlainFileSize() const {
  struct stat info {};
  if (fd_ < 0 || ::fstat(fd_, &info) != 0 || !S_ISREG(info.st_mode)) return -1;
  return static_cast<long long>(info.st_size);
}

std::string SizeText(std::size_t bytes) {
  constexpr std::size_t kKiB = 1024, kMiB = kKiB * 1024, kGiB = kMiB * 1024;
  if (bytes >= kGiB && bytes % kGiB == 0) return std::to_string(bytes / kGiB) + " GiB";
  if (bytes >= kMiB && bytes % kMiB == 0) return std::to_string(bytes / kMiB) + " MiB";
  if (bytes >= kKiB && bytes % kKiB == 0) return std::to_string(bytes / kKiB) + " KiB";
  return std::to_string(bytes) + (bytes == 1 ? " byte" : " bytes");
}

std::string BoundText(const TBoundedInput& input, std::string_view kind) {
  switch (input.Fault()) {
    case TInputFault::TooLarge:
      return "larger than " + SizeText(input.Bounds().MostBytes) + ", more than any " + std::string(kind) + " holds";
    case TInputFault::Stalled:
      return "nothing came for " + std::to_string(input.Bounds().Stall.count() / 1000) +
             " s, and the input has not ended";
    default: return "";
  }
}
