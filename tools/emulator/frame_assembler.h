#pragma once
// Cuts the byte stream from the program into frames: code, length, body;
// or, for slcan, into command lines, each ended by its CR.

#include <cstddef>
#include <cstdint>
#include <vector>

class TFrameAssembler {
 public:
  explicit TFrameAssembler(bool lines = false) : lines_(lines) {}

  // Takes the next byte; true when it completed a frame, which Frame()
  // then holds until the next byte.
  bool Push(uint8_t byte) {
    if (complete_) bytes_.clear();
    bytes_.push_back(byte);
    if (lines_) {
      // A line that never ends is cut, so that noise cannot grow it.
      complete_ = byte == '\r' || bytes_.size() >= kLongestLine;
    } else {
      complete_ = bytes_.size() >= 2 && bytes_.size() == size_t{2} + bytes_[1];
    }
    return complete_;
  }
  // True while the bytes of an unfinished frame are held.
  bool InFrame() const { return !complete_ && !bytes_.empty(); }
  const std::vector<uint8_t>& Frame() const { return bytes_; }

 private:
  static constexpr std::size_t kLongestLine = 256;

  bool lines_;
  std::vector<uint8_t> bytes_;
  bool complete_ = false;
};
