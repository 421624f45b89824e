#pragma once
// The program's end of the emulator's line, driven with plain POSIX calls.

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

using TBytes = std::vector<uint8_t>;

class TSlaveLine {
 public:
  explicit TSlaveLine(const std::string& path);
  ~TSlaveLine();
  TSlaveLine(const TSlaveLine&) = delete;
  TSlaveLine& operator=(const TSlaveLine&) = delete;

  int Fd() const { return fd_; }
  // Any baud rate (termios2); raw as a serial port for the adapter, or the
  // line's settings as they were, with only the baud rate changed.
  bool SetLine(uint32_t baud, bool raw);
  bool Write(const TBytes& bytes);
  // Reads until `count` bytes have come or `timeout` has passed.
  TBytes Read(size_t count, std::chrono::milliseconds timeout);
  // One frame (code, length, body), or what came of it within `timeout` per part.
  TBytes ReadFrame(std::chrono::milliseconds timeout);
  // Whole frames: `expected` of them, each given `patience`, and then any
  // more until the line stays quiet for `quiet`.
  std::vector<TBytes> ReadFrames(size_t expected, std::chrono::milliseconds patience,
                                 std::chrono::milliseconds quiet);

 private:
  int fd_ = -1;
};
