#pragma once
// The trace: every frame seen, in the order it was seen, in a ring of a
// fixed number of frames, so that hours of a full bus take no more memory
// than the last 100,000 frames.  When the ring is full each new frame
// drops the oldest, and the frames so dropped are counted, never lost
// without a word.
//
// A frame is named by its place in the whole sequence since the trace was
// last cleared (0 for the first), which stays its own while the ring holds
// it: a view that keeps such numbers can tell which of its frames are gone.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "bus_frame.h"

class TBusTrace {
 public:
  static constexpr std::size_t kDefaultFrames = 100000;
  explicit TBusTrace(std::size_t frames = kDefaultFrames);

  void Add(const TBusFrame& frame);
  void Clear();

  // The frames held are those numbered First() to End() - 1.
  uint64_t First() const { return end_ - frames_.size(); }
  uint64_t End() const { return end_; }
  bool Holds(uint64_t n) const { return n >= First() && n < end_; }
  // Frame n; only for a frame held.
  const TBusFrame& At(uint64_t n) const { return frames_[static_cast<std::size_t>(n % capacity_)]; }

  std::size_t Size() const { return frames_.size(); }
  std::size_t Capacity() const { return capacity_; }
  // The oldest frames that made room for newer ones since the last Clear.
  uint64_t Dropped() const { return First(); }
  // When the first frame since the last Clear was seen (it may have been
  // dropped since): where "since the start" counts from.
  std::optional<int64_t> StartNs() const { return startNs_; }

 private:
  std::size_t capacity_;
  // Grows to the capacity as frames come, then every place is reused.
  std::vector<TBusFrame> frames_;
  uint64_t end_ = 0;
  std::optional<int64_t> startNs_;
};
