// How closely each slot keeps its period: ten slots of 10 to 100 ms on the
// modelled line, every interval between two arrivals of a slot's frame (as
// the emulator timed them) against Period + 1 ms, the spacing the
// whole-millisecond due test aims at.  Slots that fall due in the same tick
// queue behind each other's exchanges on any machine, so the target holds
// the measured figures to what the scheduler's own rules give on an ideal
// machine (schedule_model.h) over the same time.

#include <cstdint>
#include <cstdio>
#include <iostream>
#include <vector>

#include "bare_exchange.h"
#include "benchmarks.h"
#include "period_deviation.h"
#include "schedule_model.h"
#include "worker_run.h"

namespace {

constexpr int kSlots = 10;
constexpr double kModelFactor = 1.2;

void PrintPerSlot(const std::vector<uint32_t>& periods, const TPeriodDeviation& measured,
                  const TPeriodDeviation& model) {
  std::printf("Period accuracy per slot (|deviation| from Period + 1 ms, in ms; the model's in brackets):\n");
  std::printf("  period  intervals          shortest               p99           largest\n");
  for (std::size_t i = 0; i < periods.size(); ++i) {
    const TSlotDeviation& m = measured.PerSlot[i];
    const TSlotDeviation& e = model.PerSlot[i];
    std::printf("  %6u  %9zu  %8.3f (%6.3f)  %7.3f (%6.3f)  %7.3f (%6.3f)\n", periods[i], m.Intervals, m.ShortestMs,
                e.ShortestMs, m.P99, e.P99, m.Largest, e.Largest);
  }
}

std::vector<std::vector<int64_t>> MeasuredArrivals(const TWorkerRun& run) {
  std::vector<std::vector<int64_t>> arrivals(kSlots);
  run.ForEachCanFrame([&](int slot, int64_t nanos) {
    if (slot >= 0) arrivals[slot].push_back(nanos);
  });
  return arrivals;
}

std::vector<std::vector<int64_t>> ModelledArrivals(const TRunSpec& plan, double seconds) {
  std::vector<TModelSlot> slots;
  for (const TSlotSpec& s : plan.Slots) slots.push_back({s.Period, s.Length});
  return ModelArrivals(slots, static_cast<int64_t>(seconds * 1e9));
}

std::vector<TFigure> Figures(const TPeriodDeviation& measured, const TPeriodDeviation& model,
                             const std::string& detail) {
  TFigure p99 = AtMost("Period: p99 |interval - (Period+1)| / model's", measured.P99 / model.P99, kModelFactor, 2);
  p99.Detail = Fixed(measured.P99, 3) + " ms measured, " + Fixed(model.P99, 3) + " ms in the model; " + detail;
  auto beside = [](double modelled) { return "model " + Fixed(modelled, 3) + " ms"; };
  std::vector<TFigure> figures = {
      p99,
      Shown("Period: shortest interval - Period", measured.ShortestOverPeriod, 3, "ms",
            beside(model.ShortestOverPeriod)),
      Shown("Period: p99 |interval - (Period+1)|", measured.P99, 3, "ms", beside(model.P99)),
      Shown("Period: largest |interval - (Period+1)|", measured.Largest, 3, "ms", beside(model.Largest))};
  for (std::size_t i = 1; i < figures.size(); ++i) figures[i].Detail = "the same run";
  return figures;
}

}  // namespace

std::vector<TFigure> RunPeriodBench(const TBenchOptions& options) {
  const double seconds = options.Quick ? 5 : 30.5;
  std::cerr << "  period accuracy: " << seconds << " s, " << kSlots << " slots of 10..100 ms, line model on\n";
  TRunSpec plan;
  plan.LineModel = true;
  std::vector<uint32_t> periods;
  for (int i = 0; i < kSlots; ++i) {
    plan.Slots.push_back({static_cast<uint32_t>(0x200 + i), 10u * (i + 1), 8});
    periods.push_back(plan.Slots.back().Period);
  }
  TWorkerRun run(plan);
  run.Start();
  SleepSeconds(seconds);
  run.Stop();
  run.Finish();

  const TPeriodDeviation measured = MeasureDeviation(periods, MeasuredArrivals(run));
  const TPeriodDeviation model = MeasureDeviation(periods, ModelledArrivals(plan, seconds));
  if (options.Verbose) PrintPerSlot(periods, measured, model);
  // Any stall of the machine itself shows in every interval it falls into;
  // the bare exchange, which never spins, measures those stalls on their own.
  const double bareSeconds = options.Quick ? 2 : 10;
  const TBareExchange bare = MeasureBareExchange(true, bareSeconds);
  const std::string detail = std::to_string(measured.Intervals) + " intervals of 10 slots (10..100 ms) over " +
                             Fixed(seconds, 0) + " s, line model on (the model: " +
                             std::to_string(model.Intervals) + "); " + run.CpuWaitText() +
                             "; the slowest bare exchange in " + Fixed(bareSeconds, 0) + " s took " +
                             Fixed(bare.LongestUs / 1e3, 1) + " ms";
  if (measured.Intervals == 0) return {Failed("Period accuracy", "no intervals: " + detail)};
  if (model.P99 <= 0) return {Failed("Period accuracy", "the model's p99 is 0: " + detail)};
  return Figures(measured, model, detail);
}
