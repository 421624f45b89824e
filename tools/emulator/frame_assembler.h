#pragma once
// Cuts the byte stream from the program into frames: code, length, body.

#include <cstdint>
#include <vector>

class TFrameAssembler {
 public:
  // Takes the next byte; true when it completed a frame, which Frame()
  // then holds until the next byte.
  bool Push(uint8_t byte) {
    if (complete_) bytes_.clear();
    bytes_.push_back(byte);
    complete_ = bytes_.size() >= 2 && bytes_.size() == size_t{2} + bytes_[1];
    return complete_;
  }
  // True while the bytes of an unfinished frame are held.
  bool InFrame() const { return !complete_ && !bytes_.empty(); }
  const std::vector<uint8_t>& Frame() const { return bytes_; }

 private:
  std::vector<uint8_t> bytes_;
  bool complete_ = false;
};
