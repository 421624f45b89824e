#pragma once
// The answers a frame still owes: one tick each, at which the frame goes
// out for a trigger heard earlier (its delay after it), oldest first.  And
// the bound that holds all answers together to a share of the bus, so that
// a flood of triggers, or an answer that another node echoes back as a
// trigger, can never flood the bus in turn.  Worker side only.

#include <array>
#include <cstdint>

class TAnswerQueue {
 public:
  // Room for this many answers waiting for their delays; a trigger that
  // finds no room is not answered.
  static constexpr uint32_t kCapacity = 64;

  // False when full.
  bool Push(uint32_t dueTick);
  bool Empty() const { return count_ == 0; }
  uint32_t Size() const { return count_; }
  // The oldest answer's tick; only when not Empty.
  uint32_t Front() const { return ticks_[first_]; }
  void Pop();
  void Clear() { first_ = count_ = 0; }

 private:
  std::array<uint32_t, kCapacity> ticks_{};
  uint32_t first_ = 0;
  uint32_t count_ = 0;
};

// Whether tick a comes before tick b, across the tick's wrap (the two
// within 2^31 ms of each other).
inline bool TickBefore(uint32_t a, uint32_t b) { return static_cast<int32_t>(a - b) < 0; }

// A bucket of bus time: the answers of all frames together may take half
// the bits the bus carries, in bursts of up to 100 ms of them.
class TAnswerBudget {
 public:
  static constexpr uint32_t kShareDivisor = 2;  // half the bus
  static constexpr uint32_t kBurstMs = 100;

  // bitRate in bit/s (0: taken as 1 Mbit/s); full at `now`.
  void Start(uint32_t bitRate, uint32_t now);
  // Takes the bits of one answer at tick now; false (nothing taken) when
  // they are not there.
  bool Take(uint32_t bits, uint32_t now);
  // Answers of this many bits a second at most, on average.
  uint64_t BitsPerSecond() const { return bitsPerMs_ * 1000; }

 private:
  uint64_t bitsPerMs_ = 0;
  uint64_t cap_ = 0;
  uint64_t bits_ = 0;
  uint32_t filledAt_ = 0;
};
