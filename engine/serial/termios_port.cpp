// The serial port on a Linux tty.  The descriptor stays non-blocking and
// every wait is a poll, so that reads and writes keep the time-out rules of
// the time-out record exactly, whatever the driver does.

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <climits>
#include <optional>

#include "low_latency.h"
#include "serial_port.h"
#include "termios2_ops.h"

bool IsLineGoneError(uint32_t error) { return error == EIO || error == ENXIO || error == ENODEV; }

std::string DevicePath(const std::string& portName) {
  return portName.find('/') == std::string::npos ? "/dev/" + portName : portName;
}

namespace {

using TClock = std::chrono::steady_clock;
using TMoment = std::optional<TClock::time_point>;  // empty: never

// Settings flag bits, at the places of the Win32 DCB.
constexpr uint32_t kBinary = 1u << 0;
constexpr uint32_t kParityCheck = 1u << 1;
constexpr uint32_t kCtsOutFlow = 1u << 2;
constexpr uint32_t kXonOut = 1u << 8;
constexpr uint32_t kXonIn = 1u << 9;
constexpr int kDtrControlShift = 4;   // 2 bits: 0 low, 1 high, 2 handshake
constexpr int kRtsControlShift = 12;  // 2 bits: 0 low, 1 high, 2 handshake, 3 toggle
constexpr uint32_t kLineControlMask = (3u << kDtrControlShift) | (3u << kRtsControlShift);
constexpr uint32_t kRtsHandshake = 2u << kRtsControlShift;
// Opening a tty raises DTR and RTS, so that is what a fresh port reports.
constexpr uint32_t kLinesHighOnOpen = (1u << kDtrControlShift) | (1u << kRtsControlShift);

// Longer than any real wait; beyond it a time-out counts as none.
constexpr uint64_t kLongestWaitMs = uint64_t{1} << 40;

TMoment After(TClock::time_point start, uint64_t ms) {
  if (ms > kLongestWaitMs) return std::nullopt;
  return start + std::chrono::milliseconds(ms);
}

// When a read gives up, in the terms of the time-out record.
struct TReadPlan {
  bool ReturnOnAny = false;  // hand back as soon as some bytes are in
  TMoment Deadline;          // for the whole read
  std::optional<std::chrono::milliseconds> Interval;  // longest gap between bytes
};

TReadPlan PlanRead(const TCommTimeouts& t, uint32_t count, TClock::time_point start) {
  const bool intervalMax = t.ReadIntervalTimeout == kMaxDword;
  if (intervalMax && t.ReadTotalTimeoutMultiplier == 0 && t.ReadTotalTimeoutConstant == 0)
    return {true, start, std::nullopt};
  if (intervalMax && t.ReadTotalTimeoutMultiplier == kMaxDword && t.ReadTotalTimeoutConstant != 0 &&
      t.ReadTotalTimeoutConstant != kMaxDword)
    return {true, start + std::chrono::milliseconds(t.ReadTotalTimeoutConstant), std::nullopt};
  TReadPlan plan;
  const uint64_t total = uint64_t{t.ReadTotalTimeoutMultiplier} * count + t.ReadTotalTimeoutConstant;
  if (total != 0) plan.Deadline = After(start, total);
  if (t.ReadIntervalTimeout != 0 && !intervalMax)
    plan.Interval = std::chrono::milliseconds(t.ReadIntervalTimeout);
  return plan;
}

// The next moment a read in progress gives up.
TMoment GiveUpAt(const TReadPlan& plan, bool gotSome, TClock::time_point lastByte) {
  if (!gotSome || !plan.Interval) return plan.Deadline;
  const TClock::time_point gapEnd = lastByte + *plan.Interval;
  return plan.Deadline ? std::min(*plan.Deadline, gapEnd) : gapEnd;
}

int MsLeft(TClock::time_point until) {
  const auto left = std::chrono::ceil<std::chrono::milliseconds>(until - TClock::now()).count();
  return left <= 0 ? 0 : left > INT_MAX ? INT_MAX : static_cast<int>(left);
}

enum class TWait { Ready, TimedOut, Failed };

// Waits until the line is ready for events or the moment has come.  A line
// that hung up or vanished fails rather than reporting itself ready forever.
TWait Await(int fd, short events, TMoment until, int& error) {
  for (;;) {
    const int timeout = until ? MsLeft(*until) : -1;
    pollfd entry{fd, events, 0};
    const int ready = ::poll(&entry, 1, timeout);
    if (ready < 0) {
      if (errno == EINTR) continue;
      error = errno;
      return TWait::Failed;
    }
    if (ready == 0) {
      if (timeout == 0) return TWait::TimedOut;
      continue;  // woke a little early: wait out the rest
    }
    if ((entry.revents & (POLLNVAL | POLLERR | POLLHUP)) != 0) {
      error = (entry.revents & POLLNVAL) != 0 ? EBADF : EIO;
      return TWait::Failed;
    }
    return TWait::Ready;
  }
}

// flock conflicts between separate opens even for root, which TIOCEXCL
// alone does not stop.
int TakeExclusive(int fd) {
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) return errno == EWOULDBLOCK ? EBUSY : errno;
  return SetExclusiveUse(fd, true);
}

// A line without modem control lines has nothing to drive.
int DriveLine(int fd, TModemLine line, bool raised) {
  const int error = SetModemLine(fd, line, raised);
  return IsNotOffered(error) ? 0 : error;
}

// Lines under program control are set low or high as the settings say;
// handshake and toggle modes are left to the driver.
int ApplyLineControl(int fd, uint32_t flags) {
  const uint32_t dtr = (flags >> kDtrControlShift) & 3u;
  const uint32_t rts = (flags >> kRtsControlShift) & 3u;
  if (dtr <= 1)
    if (const int error = DriveLine(fd, TModemLine::Dtr, dtr == 1)) return error;
  if (rts <= 1)
    if (const int error = DriveLine(fd, TModemLine::Rts, rts == 1)) return error;
  return 0;
}

bool IsValid(const TPortSettings& s) {
  return s.BaudRate != 0 && s.ByteSize >= 5 && s.ByteSize <= 8 && s.Parity <= 4 && s.StopBits <= 2;
}

TLineFormat FormatOf(const TPortSettings& s) {
  TLineFormat format;
  format.BaudRate = s.BaudRate;
  format.ByteSize = s.ByteSize;
  format.Parity = s.Parity;
  format.ParityCheck = (s.Flags & kParityCheck) != 0;
  format.TwoStopBits = s.StopBits != 0;  // 1.5 stop bits is what the UART gives for two at 5 bits
  format.RtsCtsFlow = (s.Flags & kCtsOutFlow) != 0 || (s.Flags & (3u << kRtsControlShift)) == kRtsHandshake;
  format.XonXoffOut = (s.Flags & kXonOut) != 0;
  format.XonXoffIn = (s.Flags & kXonIn) != 0;
  return format;
}

uint32_t FlagsOf(const TLineFormat& format) {
  uint32_t flags = kBinary;
  if (format.ParityCheck) flags |= kParityCheck;
  if (format.RtsCtsFlow) flags |= kCtsOutFlow;
  if (format.XonXoffOut) flags |= kXonOut;
  if (format.XonXoffIn) flags |= kXonIn;
  return flags;
}

class TTermiosPort final : public ISerialPort {
 public:
  ~TTermiosPort() override { Close(); }

  bool Open(const std::string& portName) override {
    Close();
    const std::string path = DevicePath(portName);
    // Non-blocking so that a modem line without carrier cannot hold the open.
    const int fd = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return Fail(errno);
    if (const int error = TakeExclusive(fd)) {
      ::close(fd);
      return Fail(error);
    }
    // What the line was before the program made it raw goes back at the
    // close: a name that turns out to be somebody's terminal is not left
    // unusable.
    if (const int error = SaveLine(fd, savedLine_)) {
      SetExclusiveUse(fd, false);
      ::close(fd);
      return Fail(error);
    }
    fd_ = fd;
    lowLatency_ = RequestLowLatency(fd);
    lineControl_ = kLinesHighOnOpen;
    lastError_ = 0;
    return true;
  }

  bool Purge() override {
    if (!RequireOpen()) return false;
    DropReceived();
    return Done(FlushBothWays(fd_));
  }

  bool SetEventMask(uint32_t) override { return RequireOpen(); }

  bool GetState(TPortSettings& settings) override {
    if (!RequireOpen()) return false;
    TLineFormat format;
    if (const int error = ReadLineFormat(fd_, format)) return Fail(error);
    settings.BaudRate = format.BaudRate;
    settings.ByteSize = format.ByteSize;
    settings.Parity = format.Parity;
    settings.StopBits = format.TwoStopBits ? 2 : 0;
    settings.Flags = FlagsOf(format) | lineControl_;
    return true;
  }

  bool SetState(const TPortSettings& settings) override {
    if (!RequireOpen()) return false;
    if (!IsValid(settings)) return Fail(EINVAL);
    if (const int error = WriteRawLine(fd_, FormatOf(settings))) return Fail(error);
    lineControl_ = settings.Flags & kLineControlMask;
    return Done(ApplyLineControl(fd_, settings.Flags));
  }

  bool Escape(TLineFunction function) override {
    if (!RequireOpen()) return false;
    switch (function) {
      case TLineFunction::SetRts: return Done(DriveLine(fd_, TModemLine::Rts, true));
      case TLineFunction::SetDtr: return Done(DriveLine(fd_, TModemLine::Dtr, true));
      case TLineFunction::ClrDtr: return Done(DriveLine(fd_, TModemLine::Dtr, false));
    }
    return Fail(EINVAL);
  }

  bool SetTimeouts(const TCommTimeouts& timeouts) override {
    if (!RequireOpen()) return false;
    timeouts_ = timeouts;
    return true;
  }

  bool Read(uint8_t* buffer, uint32_t count, uint32_t& got) override {
    got = 0;
    if (!RequireOpen()) return false;
    const TClock::time_point start = TClock::now();
    const TReadPlan plan = PlanRead(timeouts_, count, start);
    TClock::time_point lastByte = start;
    while (got < count) {
      if (TakeReceived(buffer, count, got)) continue;
      const ssize_t n = ::read(fd_, received_.data(), received_.size());
      if (n > 0) {
        receivedBegin_ = 0;
        receivedEnd_ = static_cast<std::size_t>(n);
        lastByte = TClock::now();
        continue;
      }
      // With VMIN and VTIME at 0 the driver answers an empty line with 0.
      if (n < 0 && errno == EINTR) continue;
      if (n < 0 && errno != EAGAIN) return Fail(errno);
      if (got > 0 && plan.ReturnOnAny) return true;
      int error = 0;
      const TWait wait = Await(fd_, POLLIN, GiveUpAt(plan, got > 0, lastByte), error);
      if (wait == TWait::Failed) return Fail(error);
      if (wait == TWait::TimedOut) return true;
    }
    return true;
  }

  bool Write(const uint8_t* buffer, uint32_t count, uint32_t& written) override {
    written = 0;
    if (!RequireOpen()) return false;
    const uint64_t total =
        uint64_t{timeouts_.WriteTotalTimeoutMultiplier} * count + timeouts_.WriteTotalTimeoutConstant;
    const TMoment deadline = total != 0 ? After(TClock::now(), total) : std::nullopt;
    while (written < count) {
      const ssize_t n = ::write(fd_, buffer + written, count - written);
      if (n > 0) {
        written += static_cast<uint32_t>(n);
        continue;
      }
      if (n < 0 && errno == EINTR) continue;
      if (n < 0 && errno != EAGAIN) return Fail(errno);
      int error = 0;
      const TWait wait = Await(fd_, POLLOUT, deadline, error);
      if (wait == TWait::Failed) return Fail(error);
      if (wait == TWait::TimedOut) return true;
    }
    return true;
  }

  void Close() override {
    if (fd_ < 0) return;
    // A line that hung up refuses this; it has nothing left to put back.
    RestoreLine(fd_, savedLine_);
    RestoreLowLatency(fd_, lowLatency_);
    SetExclusiveUse(fd_, false);
    ::flock(fd_, LOCK_UN);
    ::close(fd_);
    fd_ = -1;
    DropReceived();
    lowLatency_ = {};
  }

  uint32_t LastError() const override { return lastError_; }

  TLineWait WaitIdle(int wakeFd, const timespec& until) override { return Wait(wakeFd, until, false); }
  TLineWait WaitInput(int wakeFd, const timespec& until) override { return Wait(wakeFd, until, true); }

 private:
  // Calls on a port that is not open fail as on a bad handle.
  bool RequireOpen() { return fd_ >= 0 || Fail(EBADF); }

  TLineWait Wait(int wakeFd, const timespec& until, bool input) {
    if (!RequireOpen()) return TLineWait::Gone;
    int error = 0;
    const TLineWait result = WaitOnLine(fd_, wakeFd, until, error, input);
    if (result == TLineWait::Gone) Fail(error);
    return result;
  }

  bool Fail(int error) {
    lastError_ = static_cast<uint32_t>(error != 0 ? error : EIO);
    return false;
  }

  bool Done(int error) { return error == 0 || Fail(error); }

  // Hands over what an earlier read() brought in beyond what was asked for.
  bool TakeReceived(uint8_t* buffer, uint32_t count, uint32_t& got) {
    const std::size_t n = std::min<std::size_t>(receivedEnd_ - receivedBegin_, count - got);
    if (n == 0) return false;
    std::copy_n(received_.data() + receivedBegin_, n, buffer + got);
    receivedBegin_ += n;
    got += static_cast<uint32_t>(n);
    return true;
  }

  void DropReceived() { receivedBegin_ = receivedEnd_ = 0; }

  int fd_ = -1;
  TLowLatency lowLatency_;
  TSavedLine savedLine_;
  uint32_t lineControl_ = kLinesHighOnOpen;
  TCommTimeouts timeouts_;
  uint32_t lastError_ = 0;
  // One read() takes in everything the driver holds, so that a reply read
  // byte by byte costs one system call, not one per byte.
  std::array<uint8_t, 4096> received_{};
  std::size_t receivedBegin_ = 0;
  std::size_t receivedEnd_ = 0;
};

}  // namespace

std::unique_ptr<ISerialPort> MakeSystemSerialPort() { return std::make_unique<TTermiosPort>(); }
