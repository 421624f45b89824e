#pragma once
// How closely slots kept their periods: every interval between two
// consecutive frames of one slot against Period + 1 ms, the spacing the
// whole-millisecond due test aims at.  The same figures are taken from the
// measured arrivals and from the schedule model's.

#include <cstddef>
#include <cstdint>
#include <vector>

struct TSlotDeviation {
  std::size_t Intervals = 0;
  double ShortestMs = 0;  // the shortest interval itself
  double P99 = 0;         // of |interval - (Period + 1)|, ms
  double Largest = 0;
};

struct TPeriodDeviation {
  std::vector<TSlotDeviation> PerSlot;
  std::size_t Intervals = 0;
  double ShortestOverPeriod = 0;  // the least of interval - Period over all slots, ms
  double P99 = 0;                 // of every slot's |interval - (Period + 1)|, ms
  double Largest = 0;
};

// periods[i] in milliseconds; arrivals[i] the moments of slot i's frames
// in nanoseconds, in order.
using TArrivals = std::vector<std::vector<int64_t>>;
TPeriodDeviation MeasureDeviation(const std::vector<uint32_t>& periods, const TArrivals& arrivals);
// The same over several runs of the same slots, their intervals pooled
// (none spans two runs).
TPeriodDeviation MeasureDeviation(const std::vector<uint32_t>& periods, const std::vector<TArrivals>& runs);
