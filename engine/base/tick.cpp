#include "tick.h"

#include <atomic>
#include <chrono>
#include <ctime>
#include <thread>

namespace {
std::atomic<uint32_t> g_offset{0};
}

namespace {

uint64_t MonotonicMs(const timespec& ts) {
  return static_cast<uint64_t>(ts.tv_sec) * 1000u + static_cast<uint64_t>(ts.tv_nsec) / 1000000u;
}

}  // namespace

uint32_t TickNow() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<uint32_t>(MonotonicMs(ts)) + g_offset.load(std::memory_order_relaxed);
}

timespec TickMoment(uint32_t tick) {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  const uint64_t nowMs = MonotonicMs(ts);
  const uint32_t now = static_cast<uint32_t>(nowMs) + g_offset.load(std::memory_order_relaxed);
  // One clock reading for both, so that a millisecond boundary between two
  // readings cannot shift the moment by a whole tick.
  const int64_t ms = static_cast<int64_t>(nowMs) + static_cast<int32_t>(tick - now);
  if (ms <= 0) return {0, 0};
  return {static_cast<time_t>(ms / 1000), static_cast<long>(ms % 1000) * 1000000L};
}

void SetTickOffset(uint32_t offset) { g_offset.store(offset, std::memory_order_relaxed); }

void AdvanceTickOffset(uint32_t ms) { g_offset.fetch_add(ms, std::memory_order_relaxed); }

void SleepMs(uint32_t ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }
