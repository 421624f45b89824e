/*
 * Turns arrival stamps into deviations, per slot and pooled. The single-run overload wraps its
 * arrivals in a vector and hands them on, so both take one path. That path gathers a slot's
 * deviations over the runs, takes their percentile and maximum, and keeps the raw values for the
 * pooled figures at the end.
 */
#include "period_deviation.h"

#include <algorithm>
#include <cmath>

namespace {

double Percentile(std::vector<double> values, double fraction) {
  if (values.empty()) return 0;
  // Nearest rank, counted from 0: 250 values at 0.99 give ceil(247.5) - 1 = 247. An empty list
  // would wrap below zero here, hence the early return.
  const auto at = static_cast<std::size_t>(std::ceil(fraction * static_cast<double>(values.size()))) - 1;
  std::nth_element(values.begin(), values.begin() + static_cast<long>(at), values.end());
  return values[at];
}

double Largest(const std::vector<double>& values) {
  return values.empty() ? 0 : *std::max_element(values.begin(), values.end());
}

// Every |interval - (Period + 1)| of one slot over the runs, in ms, and its
// shortest interval.
std::vector<double> SlotDeviations(double period, const std::vector<TArrivals>& runs, std::size_t slot,
                                   double& shortest) {
  std::vector<double> deviations;
  // Stays at 1e9 when no run has two arrivals of the slot, so read it together with the interval
  // count.
  shortest = 1e9;
  for (const TArrivals& run : runs) {
    if (slot >= run.size()) continue;
    const std::vector<int64_t>& arrivals = run[slot];
    for (std::size_t k = 1; k < arrivals.size(); ++k) {
      const double interval = static_cast<double>(arrivals[k] - arrivals[k - 1]) / 1e6;
      shortest = std::min(shortest, interval);
      deviations.push_back(std::fabs(interval - (period + 1)));
    }
  }
  return deviations;
}

}  // namespace

TPeriodDeviation MeasureDeviation(const std::vector<uint32_t>& periods, const TArrivals& arrivals) {
  return MeasureDeviation(periods, std::vector<TArrivals>{arrivals});
}

TPeriodDeviation MeasureDeviation(const std::vector<uint32_t>& periods, const std::vector<TArrivals>& runs) {
  TPeriodDeviation result;
  std::vector<double> all;
  result.ShortestOverPeriod = 1e9;
  for (std::size_t i = 0; i < periods.size(); ++i) {
    TSlotDeviation slot;
    const std::vector<double> deviations = SlotDeviations(periods[i], runs, i, slot.ShortestMs);
    slot.Intervals = deviations.size();
    slot.P99 = Percentile(deviations, 0.99);
    slot.Largest = Largest(deviations);
    result.ShortestOverPeriod = std::min(result.ShortestOverPeriod, slot.ShortestMs - periods[i]);
    result.PerSlot.push_back(slot);
    // Pooled raw, so a slot with more intervals weighs more in the overall p99.
    all.insert(all.end(), deviations.begin(), deviations.end());
  }
  result.Intervals = all.size();
  result.P99 = Percentile(all, 0.99);
  result.Largest = Largest(all);
  return result;
}
