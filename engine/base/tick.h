#pragma once
// The millisecond tick: CLOCK_MONOTONIC in milliseconds, cut to 32 bits.
// Every difference of ticks is taken modulo 2^32.  Tests shift the tick to
// run a schedule across the wrap.

#include <atomic>
#include <cstdint>
#include <ctime>

namespace tick_detail {
// What the tests have shifted the tick by.
inline std::atomic<uint32_t> Offset{0};
inline uint64_t MonotonicMs(const timespec& ts) {
  return static_cast<uint64_t>(ts.tv_sec) * 1000u + static_cast<uint64_t>(ts.tv_nsec) / 1000000u;
}
}  // namespace tick_detail

// Inline: the transmit loop reads it once a pass, at period 0 once a frame.
inline uint32_t TickNow() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<uint32_t>(tick_detail::MonotonicMs(ts)) + tick_detail::Offset.load(std::memory_order_relaxed);
}

// Added to every tick from now on (modulo 2^32).
void SetTickOffset(uint32_t offset);
// Moves the offset on, as if that much time had passed at once.
void AdvanceTickOffset(uint32_t ms);

// The moment on CLOCK_MONOTONIC at which TickNow() first reads `tick`
// (for a tick less than 2^31 ms away; one already reached gives a moment
// in the past).
timespec TickMoment(uint32_t tick);

// Sleep the calling thread for the given milliseconds.
void SleepMs(uint32_t ms);
