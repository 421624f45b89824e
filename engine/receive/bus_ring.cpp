#include "bus_ring.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr uint64_t kMask = TBusRing::kCapacity - 1;
// A reader the worker has lapped starts again this far behind the worker,
// so that it is not overtaken again at once.
constexpr uint64_t kCatchUpRoom = TBusRing::kCapacity / 4;

}  // namespace

TBusRing::TBusRing() : entries_(std::make_unique<TEntry[]>(kCapacity)) {}

void TBusRing::Push(const TBusFrame& frame) {
  const uint64_t n = head_.load(std::memory_order_relaxed);
  TEntry& entry = entries_[n & kMask];
  // The odd number is seen before any word of the new frame: each word is
  // a release after it.  (Orders of the words themselves rather than
  // fences, which ThreadSanitizer cannot follow; on x86 they cost nothing
  // more.)
  entry.Seq.store(2 * n + 1, std::memory_order_relaxed);
  // Only the words the frame's length reaches, and those after the data:
  // a classic frame is four words of the eleven, and at period 0 every
  // word is a share of the worker's time.  A reader clears the bytes past
  // the length.
  const auto* bytes = reinterpret_cast<const unsigned char*>(&frame);
  const std::size_t used = (kDataOffset + std::min<std::size_t>(frame.Frame.Length, kMaxFdLength) + 7) / 8;
  for (std::size_t i = 0; i < kWords; i = i + 1 == used ? kTailWord : i + 1) {
    uint64_t word = 0;
    std::memcpy(&word, bytes + 8 * i, 8);
    entry.Words[i].store(word, std::memory_order_release);
  }
  entry.Seq.store(2 * n + 2, std::memory_order_release);
  head_.store(n + 1, std::memory_order_release);
}

TBusRingReader::TBusRingReader(const TBusRing& ring) : ring_(ring), next_(ring.Written()) {}

void TBusRingReader::SkipOverwritten() {
  const uint64_t head = ring_.Written();
  if (head - next_ <= TBusRing::kCapacity - kCatchUpRoom) return;
  const uint64_t resume = head - (TBusRing::kCapacity - kCatchUpRoom);
  lost_ += resume - next_;
  next_ = resume;
}

std::size_t TBusRingReader::Read(TBusFrame* out, std::size_t most) { return Take(out, most, false); }

std::size_t TBusRingReader::ReadReceived(TBusFrame* out, std::size_t most) { return Take(out, most, true); }

std::size_t TBusRingReader::Take(TBusFrame* out, std::size_t most, bool receivedOnly) {
  // Where a frame's direction lies among its words.
  constexpr std::size_t kDirectionByte = offsetof(TBusFrame, Direction) - 8 * TBusRing::kTailWord;
  std::size_t got = 0;
  // Frames passed over count too, a little: a reader of the received ones
  // alone behind a run at period 0 still hands back what it has in time.
  for (std::size_t looked = 0; got < most && looked < 8 * most; ++looked) {
    if (ring_.Written() - next_ > TBusRing::kCapacity) SkipOverwritten();
    if (next_ == ring_.Written()) break;
    const TBusRing::TEntry& entry = ring_.entries_[next_ & kMask];
    const uint64_t wanted = 2 * next_ + 2;
    const uint64_t before = entry.Seq.load(std::memory_order_acquire);
    uint64_t words[TBusRing::kWords];
    bool passed = false;
    if (receivedOnly && before == wanted) {
      // The direction alone, before the frame is copied.
      unsigned char tail[8];
      const uint64_t word = entry.Words[TBusRing::kTailWord].load(std::memory_order_acquire);
      std::memcpy(tail, &word, sizeof tail);
      passed = static_cast<TBusDirection>(tail[kDirectionByte]) != TBusDirection::Rx;
    }
    if (!passed)
      for (std::size_t i = 0; i < TBusRing::kWords; ++i) words[i] = entry.Words[i].load(std::memory_order_acquire);
    // The words are read before the number is read again (each an acquire),
    // and a word of a later frame makes the number read after it that
    // frame's odd one or later.
    const uint64_t after = entry.Seq.load(std::memory_order_relaxed);
    if (before != wanted || after != wanted) {
      // The worker came round to this entry again while it was read.
      ++lost_;
      ++next_;
      SkipOverwritten();
      continue;
    }
    ++next_;
    if (passed) continue;
    TBusFrame& frame = out[got++];
    std::memcpy(&frame, words, sizeof(TBusFrame));
    // Past the length the words may be an older frame's.
    const std::size_t length = std::min<std::size_t>(frame.Frame.Length, kMaxFdLength);
    std::memset(frame.Frame.Data + length, 0, kMaxFdLength - length);
  }
  return got;
}
