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
  entry.Seq.store(2 * n + 1, std::memory_order_relaxed);
  // Each word is stored with release, so that a reader who sees a word of
  // the new frame (loading it with acquire) then sees the odd number: the
  // ordering a release fence would give, in a form ThreadSanitizer knows.
  uint64_t words[kWords] = {};
  std::memcpy(words, &frame, sizeof frame);
  for (std::size_t i = 0; i < kWords; ++i) entry.Words[i].store(words[i], std::memory_order_release);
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

std::size_t TBusRingReader::Read(TBusFrame* out, std::size_t most) {
  std::size_t got = 0;
  while (got < most) {
    if (ring_.Written() - next_ > TBusRing::kCapacity) SkipOverwritten();
    if (next_ == ring_.Written()) break;
    const TBusRing::TEntry& entry = ring_.entries_[next_ & kMask];
    const uint64_t wanted = 2 * next_ + 2;
    const uint64_t before = entry.Seq.load(std::memory_order_acquire);
    uint64_t words[TBusRing::kWords];
    // Acquire: the number is read again after the words, and a word of a
    // frame written since shows in it.
    for (std::size_t i = 0; i < TBusRing::kWords; ++i) words[i] = entry.Words[i].load(std::memory_order_acquire);
    const uint64_t after = entry.Seq.load(std::memory_order_relaxed);
    if (before != wanted || after != wanted) {
      // The worker came round to this entry again while it was read.
      ++lost_;
      ++next_;
      SkipOverwritten();
      continue;
    }
    std::memcpy(&out[got++], words, sizeof(TBusFrame));
    ++next_;
  }
  return got;
}
