#pragma once
// The frames seen on the bus, on their way from the worker to whoever
// shows or writes them (the window's bus view, the command line's receive
// file).  The worker puts each frame in and never waits: there is no lock,
// and when no reader keeps up the oldest frames are overwritten.  Each
// reader goes through the frames at its own pace and counts those it lost
// that way, so a slow reader never costs the bus a frame silently, and
// never slows the transmit loop.
//
// Each entry is a small sequence lock: its number is odd while the worker
// writes it and even once written, and a reader keeps what it copied only
// when the number it read before and after is the one of the frame it
// wanted.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>

#include "bus_frame.h"

class TBusRing {
 public:
  // A power of two: eight seconds of a full classic bus at 1 Mbit/s, and
  // a few tenths of a second of a flooded virtual interface, for a reader
  // that looks every 100 ms.
  static constexpr uint64_t kCapacity = uint64_t{1} << 16;

  TBusRing();
  TBusRing(const TBusRing&) = delete;
  TBusRing& operator=(const TBusRing&) = delete;

  // The one writer (the worker): the frame goes in after every frame
  // before it.
  void Push(const TBusFrame& frame);
  // How many frames were ever put in.
  uint64_t Written() const { return head_.load(std::memory_order_acquire); }

 private:
  friend class TBusRingReader;
  static constexpr std::size_t kWords = (sizeof(TBusFrame) + 7) / 8;
  // Where a frame's data begin, and the first word after them.
  static constexpr std::size_t kDataOffset = offsetof(TBusFrame, Frame) + offsetof(TCanFrame, Data);
  static constexpr std::size_t kTailWord = (offsetof(TBusFrame, Frame) + sizeof(TCanFrame) + 7) / 8;
  // The fields after the frame begin a word of their own, and the words
  // hold the frame exactly.
  static_assert(offsetof(TBusFrame, Direction) == 8 * kTailWord && sizeof(TBusFrame) == 8 * kWords);
  struct TEntry {
    // 2n+1 while frame n is being written, 2n+2 once it is.
    std::atomic<uint64_t> Seq{0};
    std::atomic<uint64_t> Words[kWords];
  };
  std::unique_ptr<TEntry[]> entries_;
  std::atomic<uint64_t> head_{0};
};

class TBusRingReader {
 public:
  // Reads the frames put in from now on.
  explicit TBusRingReader(const TBusRing& ring);

  // Up to `most` frames into out, oldest first; how many.  Frames
  // overwritten before this reader came to them are passed over and
  // counted in Lost.
  std::size_t Read(TBusFrame* out, std::size_t most);
  // As Read, but only the frames received (Rx): the run's own are passed
  // over after a look at their direction alone, for a reader that wants
  // no more (the command line's summary), so that the run's own frames at
  // period 0 cost it next to nothing.  Returns 0 also when it passed over
  // frames only; Waiting says whether more are there.
  std::size_t ReadReceived(TBusFrame* out, std::size_t most);
  uint64_t Lost() const { return lost_; }
  // Frames put in that this reader has not read yet (some may be lost).
  uint64_t Waiting() const { return ring_.Written() - next_; }

 private:
  // Passes over the frames that are gone or about to go, counting them.
  void SkipOverwritten();
  std::size_t Take(TBusFrame* out, std::size_t most, bool receivedOnly);

  const TBusRing& ring_;
  uint64_t next_;
  uint64_t lost_ = 0;
};
