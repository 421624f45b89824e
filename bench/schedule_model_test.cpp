// The schedule model against cases worked out by hand from the transmit
// loop's rules: if these fail, the period figures compare against nonsense.

#include "schedule_model.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace {

constexpr int64_t kMs = 1'000'000;
// 14-byte command and 14-byte echo at 833333 baud, 10 bits a byte.
constexpr int64_t kEightByteExchange = 336'000;

std::vector<int64_t> Intervals(const std::vector<int64_t>& arrivals) {
  std::vector<int64_t> intervals;
  for (std::size_t k = 1; k < arrivals.size(); ++k) intervals.push_back(arrivals[k] - arrivals[k - 1]);
  return intervals;
}

TEST(ScheduleModel, ExchangeTakesTheLineTimeOfCommandAndEcho) {
  EXPECT_EQ(ExchangeNanos(8), kEightByteExchange);
  EXPECT_EQ(ExchangeNanos(0), 144'000);
}

TEST(ScheduleModel, OneSlotAloneGoesOutEveryPeriodPlusOneTick) {
  for (const uint32_t period : {0u, 1u, 10u, 100u}) {
    const auto arrivals = ModelArrivals({{period, 8}}, 2000 * kMs);
    ASSERT_GE(arrivals[0].size(), 10u) << "period " << period;
    // Due on the first tick strictly past the period, counted from the bring-up.
    EXPECT_EQ(arrivals[0].front(), (period + 1) * kMs) << "period " << period;
    for (const int64_t interval : Intervals(arrivals[0])) ASSERT_EQ(interval, (period + 1) * kMs) << "period " << period;
  }
}

// What a pseudo-terminal adds to every exchange (the bare exchange's excess
// over the line): 0 on the ideal machine, and one that makes an 8-byte
// exchange take 0.5 ms.
constexpr int64_t kExtras[] = {0, 164'000};

TEST(ScheduleModel, SlotsDueTogetherQueueInIndexOrderAndKeepTheirTick) {
  for (const int64_t extra : kExtras) {
    const auto arrivals = ModelArrivals({{10, 8}, {10, 8}, {10, 8}}, 100 * kMs, extra);
    for (std::size_t slot = 0; slot < 3; ++slot) {
      EXPECT_EQ(arrivals[slot].front(), 11 * kMs + static_cast<int64_t>(slot) * (kEightByteExchange + extra))
          << "slot " << slot << ", extra " << extra;
      // Queued within the same tick: the next period still counts from it.
      for (const int64_t interval : Intervals(arrivals[slot]))
        ASSERT_EQ(interval, 11 * kMs) << "slot " << slot << ", extra " << extra;
    }
  }
}

TEST(ScheduleModel, EnoughSlotsOfPeriodZeroKeepTheLineBusy) {
  for (const int64_t extra : kExtras) {
    const auto arrivals = ModelArrivals({{0, 8}, {0, 8}, {0, 8}, {0, 8}}, 50 * kMs, extra);
    std::vector<int64_t> all;
    for (const auto& slot : arrivals) all.insert(all.end(), slot.begin(), slot.end());
    std::sort(all.begin(), all.end());
    ASSERT_GT(all.size(), 80u) << "extra " << extra;
    for (const int64_t gap : Intervals(all)) ASSERT_EQ(gap, kEightByteExchange + extra) << "extra " << extra;
  }
}

TEST(ScheduleModel, TheRotationGoesOnFromTheSlotItStoodAt) {
  // Slot 0 (period 4) goes out alone at 5 ms; the rotation then stands at
  // slot 1 through the idle ticks, so at 10 ms, where both are due, slot 1
  // goes first and slot 0 waits for its exchange, and so every 10 ms: slot
  // 0's intervals come one exchange longer and shorter in turn.
  for (const int64_t extra : kExtras) {
    const int64_t x = kEightByteExchange + extra;
    const auto arrivals = ModelArrivals({{4, 8}, {9, 8}}, 31 * kMs, extra);
    const std::vector<int64_t> slot0 = {5 * kMs, 10 * kMs + x, 15 * kMs, 20 * kMs + x, 25 * kMs, 30 * kMs + x};
    EXPECT_EQ(arrivals[0], slot0) << "extra " << extra;
    EXPECT_EQ(arrivals[1], (std::vector<int64_t>{10 * kMs, 20 * kMs, 30 * kMs})) << "extra " << extra;
  }
}

TEST(ScheduleModel, AnExchangeLongerThanATickSetsTheSpacing) {
  // 1.5 ms an exchange: by the time the echo is back the tick has moved on,
  // so a slot of period 0 goes out again at once.
  const auto arrivals = ModelArrivals({{0, 8}}, 7 * kMs, 1'500'000 - kEightByteExchange);
  EXPECT_EQ(arrivals[0], (std::vector<int64_t>{1 * kMs, 2'500'000, 4 * kMs, 5'500'000}));
}

TEST(ScheduleModel, NothingGoesOutAtOrAfterTheEnd) {
  const auto arrivals = ModelArrivals({{0, 8}}, 5 * kMs);
  EXPECT_EQ(arrivals[0], (std::vector<int64_t>{kMs, 2 * kMs, 3 * kMs, 4 * kMs}));
}

}  // namespace
