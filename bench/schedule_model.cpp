/*
 * Steps a simulated clock through the slot rotation, one slot per loop pass; only a sent frame or
 * a full idle rotation moves the clock.
 */
#include "schedule_model.h"

namespace {

constexpr int64_t kNanosPerTick = 1'000'000;
constexpr int64_t kLineBaud = 833333;
constexpr int64_t kBitsPerByte = 10;
constexpr int64_t kFrameHeadBytes = 6;  // code, length and four identifier bytes

// As the emulator's line model reckons each piece: whole nanoseconds, cut.
int64_t LineNanos(int64_t bytes) { return bytes * kBitsPerByte * 1'000'000'000 / kLineBaud; }

}  // namespace

// Cut before doubling, as command and echo are separate pieces: 14 bytes take 168000 ns each way.
int64_t ExchangeNanos(uint8_t length) { return 2 * LineNanos(kFrameHeadBytes + length); }

std::vector<std::vector<int64_t>> ModelArrivals(const std::vector<TModelSlot>& slots, int64_t durationNanos,
                                                int64_t extraNanos) {
  std::vector<std::vector<int64_t>> arrivals(slots.size());
  if (slots.empty()) return arrivals;
  std::vector<int64_t> lastSent(slots.size(), 0);
  int64_t now = 0;
  std::size_t index = 0;
  std::size_t idlePasses = 0;
  while (now < durationNanos) {
    const int64_t tick = now / kNanosPerTick;
    if (tick - lastSent[index] > int64_t{slots[index].Period}) {
      // The tick from before the exchange, so the exchange's own length does not push back the
      // next due tick.
      lastSent[index] = tick;
      arrivals[index].push_back(now);
      now += ExchangeNanos(slots[index].Length) + extraNanos;
      idlePasses = 0;
    } else if (++idlePasses == slots.size()) {
      // Without this jump the clock would stand still and the loop never end.
      now = (tick + 1) * kNanosPerTick;
      idlePasses = 0;
    }
    index = (index + 1) % slots.size();
  }
  return arrivals;
}
