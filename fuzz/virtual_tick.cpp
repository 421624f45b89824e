#include "virtual_tick.h"

#include <atomic>

#include "tick.h"

namespace {
std::atomic<uint32_t> g_now{1};
std::atomic<uint32_t> g_offset{0};
}  // namespace

void SetVirtualTick(uint32_t now) { g_now.store(now, std::memory_order_relaxed); }

uint32_t TickNow() { return g_now.load(std::memory_order_relaxed) + g_offset.load(std::memory_order_relaxed); }

void SetTickOffset(uint32_t offset) { g_offset.store(offset, std::memory_order_relaxed); }

// Sleeping passes virtual time only.
void SleepMs(uint32_t ms) { g_now.fetch_add(ms, std::memory_order_relaxed); }

void AdvanceTickOffset(uint32_t ms) { g_offset.fetch_add(ms, std::memory_order_relaxed); }

// No moment of the real clock stands for a virtual tick: every one has
// passed already, so nothing waits on the real clock for virtual time.
timespec TickMoment(uint32_t) { return {0, 0}; }
