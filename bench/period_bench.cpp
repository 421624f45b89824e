// How closely each slot keeps its period: ten slots of 10 to 100 ms on the
// modelled line, every interval between two arrivals of a slot's frame (as
// the emulator timed them) against Period + 1 ms, the spacing the
// whole-millisecond due test aims at.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <iostream>
#include <vector>

#include "bare_exchange.h"
#include "benchmarks.h"
#include "worker_run.h"

namespace {

constexpr int kSlots = 10;

struct TSlotFigures {
  std::size_t Intervals = 0;
  double ShortestMs = 0;  // shortest interval
  double P99 = 0;         // of |deviation|, ms
  double Largest = 0;
};

double Percentile(std::vector<double> values, double fraction) {
  if (values.empty()) return 0;
  const auto at = static_cast<std::size_t>(std::ceil(fraction * static_cast<double>(values.size()))) - 1;
  std::nth_element(values.begin(), values.begin() + static_cast<long>(at), values.end());
  return values[at];
}

}  // namespace

std::vector<TFigure> RunPeriodBench(const TBenchOptions& options) {
  const double seconds = options.Quick ? 5 : 30.5;
  std::cerr << "  period accuracy: " << seconds << " s, " << kSlots << " slots of 10..100 ms, line model on\n";
  TRunSpec plan;
  plan.LineModel = true;
  for (int i = 0; i < kSlots; ++i) plan.Slots.push_back({static_cast<uint32_t>(0x200 + i), 10u * (i + 1), 8});
  TWorkerRun run(plan);
  run.Start();
  SleepSeconds(seconds);
  run.Stop();
  run.Finish();

  std::vector<std::vector<int64_t>> arrivals(kSlots);
  run.ForEachCanFrame([&](int slot, int64_t nanos) {
    if (slot >= 0) arrivals[slot].push_back(nanos);
  });
  std::vector<double> allDeviations;
  double shortestOverPeriod = 1e9;  // interval - Period, ms
  std::vector<TSlotFigures> perSlot(kSlots);
  for (int i = 0; i < kSlots; ++i) {
    const double period = plan.Slots[i].Period;
    std::vector<double> deviations;
    double shortest = 1e9;
    for (std::size_t k = 1; k < arrivals[i].size(); ++k) {
      const double interval = static_cast<double>(arrivals[i][k] - arrivals[i][k - 1]) / 1e6;
      shortest = std::min(shortest, interval);
      deviations.push_back(std::fabs(interval - (period + 1)));
    }
    shortestOverPeriod = std::min(shortestOverPeriod, shortest - period);
    TSlotFigures& f = perSlot[i];
    f.Intervals = deviations.size();
    f.ShortestMs = shortest;
    f.P99 = Percentile(deviations, 0.99);
    f.Largest = deviations.empty() ? 0 : *std::max_element(deviations.begin(), deviations.end());
    allDeviations.insert(allDeviations.end(), deviations.begin(), deviations.end());
  }
  if (options.Verbose) {
    std::printf("Period accuracy per slot (|deviation| from Period + 1 ms, in ms):\n");
    std::printf("  period  intervals  shortest      p99  largest\n");
    for (int i = 0; i < kSlots; ++i)
      std::printf("  %6u  %9zu  %8.3f  %7.3f  %7.3f\n", plan.Slots[i].Period, perSlot[i].Intervals,
                  perSlot[i].ShortestMs, perSlot[i].P99, perSlot[i].Largest);
  }
  // Any stall of the machine itself shows in every interval it falls into;
  // the bare exchange, which never spins, measures those stalls on their own.
  const double bareSeconds = options.Quick ? 2 : 10;
  const TBareExchange bare = MeasureBareExchange(true, bareSeconds);
  const std::string detail = std::to_string(allDeviations.size()) + " intervals of 10 slots (10..100 ms) over " +
                             Fixed(seconds, 0) + " s, line model on; " + run.CpuWaitText() +
                             "; the slowest bare exchange in " + Fixed(bareSeconds, 0) + " s took " +
                             Fixed(bare.LongestUs / 1e3, 1) + " ms";
  if (allDeviations.empty()) return {Failed("Period accuracy", "no intervals: " + detail)};
  TFigure shortest = AtLeast("Period: shortest interval - Period", shortestOverPeriod, 0, 3, "ms");
  TFigure p99 = Below("Period: p99 |interval - (Period+1)|", Percentile(allDeviations, 0.99), 0.5, 3, "ms");
  TFigure largest = Below("Period: largest |interval - (Period+1)|",
                          *std::max_element(allDeviations.begin(), allDeviations.end()), 2, 3, "ms");
  shortest.Detail = p99.Detail = largest.Detail = detail;
  return {shortest, p99, largest};
}
