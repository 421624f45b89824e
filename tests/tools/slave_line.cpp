// termios2 for any baud rate: the kernel's header, without <termios.h>.
#include "slave_line.h"

#include <asm/termbits.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>

// Opens a serial line, sets its speed and moves bytes over it against deadlines. ReadFrames
// repeats ReadFrame, which builds a frame from two calls to Read, where the waiting is done. A
// failed open leaves fd_ negative, and the first sign of it is SetLine returning false.
TSlaveLine::TSlaveLine(const std::string& path) : fd_(open(path.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC)) {}

TSlaveLine::~TSlaveLine() {
  if (fd_ >= 0) close(fd_);
}

bool TSlaveLine::SetLine(uint32_t baud, bool raw) {
  struct termios2 settings {};
  if (ioctl(fd_, TCGETS2, &settings) != 0) return false;
  if (raw) {
    settings.c_iflag &= ~(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IXON | IXOFF);
    settings.c_oflag &= ~OPOST;
    settings.c_lflag &= ~(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
    settings.c_cflag &= ~(CSIZE | PARENB | CRTSCTS);
    settings.c_cflag |= CS8 | CLOCAL | CREAD;
    settings.c_cc[VMIN] = 1;
    settings.c_cc[VTIME] = 0;
  }
  // BOTHER in place of a CBAUD code makes the kernel take the rate from c_ispeed and c_ospeed as a
  // plain number.
  settings.c_cflag &= ~CBAUD;
  settings.c_cflag |= BOTHER;
  settings.c_ispeed = settings.c_ospeed = baud;
  return ioctl(fd_, TCSETS2, &settings) == 0;
}

bool TSlaveLine::Write(const TBytes& bytes) {
  return write(fd_, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size());
}

TBytes TSlaveLine::Read(size_t count, std::chrono::milliseconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  TBytes bytes;
  while (bytes.size() < count) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    pollfd fd{fd_, POLLIN, 0};
    // The sign is tested before poll, which would wait forever on a negative timeout.
    if (left.count() <= 0 || poll(&fd, 1, static_cast<int>(left.count())) <= 0) break;
    uint8_t buffer[512];
    // The cap leaves bytes past count in the line for the next call.
    const ssize_t got = read(fd_, buffer, std::min(sizeof buffer, count - bytes.size()));
    if (got <= 0) break;
    bytes.insert(bytes.end(), buffer, buffer + got);
  }
  return bytes;
}

TBytes TSlaveLine::ReadFrame(std::chrono::milliseconds timeout) {
  TBytes frame = Read(2, timeout);
  if (frame.size() < 2) return frame;
  // The second byte is the body's length: 5 makes a frame of seven bytes, 0 returns at once.
  const TBytes body = Read(frame[1], timeout);
  frame.insert(frame.end(), body.begin(), body.end());
  return frame;
}

std::vector<TBytes> TSlaveLine::ReadFrames(size_t expected, std::chrono::milliseconds patience,
                                           std::chrono::milliseconds quiet) {
  std::vector<TBytes> frames;
  while (true) {
    // An empty frame ends the loop even before expected is reached.
    TBytes frame = ReadFrame(frames.size() < expected ? patience : quiet);
    if (frame.empty()) return frames;
    frames.push_back(frame);
  }
}
