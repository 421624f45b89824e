#include "answer_queue.h"

#include <algorithm>

bool TAnswerQueue::Push(uint32_t dueTick) {
  if (count_ == kCapacity) return false;
  ticks_[(first_ + count_) % kCapacity] = dueTick;
  ++count_;
  return true;
}

void TAnswerQueue::Pop() {
  if (count_ == 0) return;
  first_ = (first_ + 1) % kCapacity;
  --count_;
}

void TAnswerBudget::Start(uint32_t bitRate, uint32_t now) {
  const uint64_t rate = bitRate == 0 ? 1000000 : bitRate;
  bitsPerMs_ = std::max<uint64_t>(1, rate / kShareDivisor / 1000);
  cap_ = bitsPerMs_ * kBurstMs;
  bits_ = cap_;
  filledAt_ = now;
}

bool TAnswerBudget::Take(uint32_t bits, uint32_t now) {
  const uint32_t elapsed = now - filledAt_;
  if (elapsed != 0) {
    bits_ = std::min<uint64_t>(cap_, bits_ + std::min<uint64_t>(elapsed, kBurstMs) * bitsPerMs_);
    filledAt_ = now;
  }
  if (bits_ < bits) return false;
  bits_ -= bits;
  return true;
}
