// Frames per second through the real pseudo-terminal and worker: with the
// line model, over what the bare exchange gets through the same
// pseudo-terminal (does the worker keep up with the least any program can
// do?) and over what the line can carry; without it, how much faster than
// the line the software is.

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <iostream>
#include <string>
#include <vector>

#include "bare_exchange.h"
#include "benchmarks.h"
#include "worker_run.h"

namespace {

// 833333 baud, 10 bits a byte; an 8-byte frame is a 14-byte command and a
// 14-byte echo: 336 us of line time.
constexpr double kLineLimit = 833333.0 / 10.0 / 28.0;

struct TRate {
  double PerSecond = 0;
  std::vector<double> GapsUs;  // between consecutive frames, sorted
  uint64_t Received = 0;
  uint64_t Counted = 0;  // SentCount
  std::string CpuWait;
};

// Enabled slots of period 0 with eight data bytes each, logs off.
TRate MeasureRate(bool lineModel, int slots, double seconds) {
  TRunSpec plan;
  plan.LineModel = lineModel;
  for (int i = 0; i < slots; ++i) plan.Slots.push_back({0x123u + static_cast<uint32_t>(i), 0, 8});
  TWorkerRun run(plan);
  run.Start();
  SleepSeconds(seconds);
  run.Stop();
  run.Finish();
  TRate rate;
  rate.CpuWait = run.CpuWaitText();
  for (int i = 0; i < slots; ++i) rate.Counted += run.SentCount(static_cast<std::size_t>(i));
  int64_t first = -1, last = -1;
  run.ForEachCanFrame([&](int, int64_t nanos) {
    if (first < 0) first = nanos;
    else rate.GapsUs.push_back(static_cast<double>(nanos - last) / 1e3);
    last = nanos;
    ++rate.Received;
  });
  std::sort(rate.GapsUs.begin(), rate.GapsUs.end());
  if (rate.Received > 1)
    rate.PerSecond = static_cast<double>(rate.Received - 1) * 1e9 / static_cast<double>(last - first);
  return rate;
}

double GapAt(const std::vector<double>& sorted, double fraction) {
  return sorted[static_cast<std::size_t>(fraction * static_cast<double>(sorted.size() - 1))];
}

// Where the time between two frames goes: the gaps at a few percentiles.
void PrintGaps(const std::string& name, const std::vector<double>& sorted) {
  std::printf("%s, gaps between frames in us:", name.c_str());
  for (const double p : {0.01, 0.1, 0.5, 0.9, 0.99}) std::printf("  p%g %.0f", p * 100, GapAt(sorted, p));
  std::printf("  max %.0f\n", sorted.back());
}

TFigure RateFigure(const std::string& name, bool lineModel, int slots, double limit, const TBenchOptions& options) {
  const double seconds = options.Quick ? 3 : 10.5;
  std::cerr << "  " << name << ": " << seconds << " s, " << slots << " slot(s) of period 0, line model "
            << (lineModel ? "on" : "off") << "\n";
  const TRate rate = MeasureRate(lineModel, slots, seconds);
  if (rate.GapsUs.empty()) return Failed(name, "fewer than two frames arrived");
  if (options.Verbose) PrintGaps(name, rate.GapsUs);
  const TBareExchange bareRun = MeasureBareExchange(lineModel, seconds / 2);
  const double bare = bareRun.PerSecond;
  TFigure f = AtLeast(name, rate.PerSecond / kLineLimit, limit, 3);
  f.Detail = Fixed(rate.PerSecond, 0) + " frames/s over the line's " + Fixed(kLineLimit, 0) + ", median gap " +
             Fixed(GapAt(rate.GapsUs, 0.5), 0) + " us; the bare exchange reaches " + Fixed(bare / kLineLimit, 3) +
             " (" + Fixed(bare, 0) + "/s, its slowest exchange " + Fixed(bareRun.LongestUs / 1e3, 1) +
             " ms, the worker's longest gap " + Fixed(rate.GapsUs.back() / 1e3, 1) + " ms); " + rate.CpuWait;
  if (rate.Counted != rate.Received) {
    f.Holds = false;
    f.Detail += "; COUNTED " + std::to_string(rate.Counted) + " BUT RECEIVED " + std::to_string(rate.Received);
  }
  return f;
}

struct TRound {
  TRate Worker;
  TBareExchange Bare;
};

// One run of each on the modelled line, for the same time, one right after the other.
TRound RunRound(int slots, double seconds, bool workerFirst) {
  TRound round;
  if (!workerFirst) round.Bare = MeasureBareExchange(true, seconds);
  round.Worker = MeasureRate(true, slots, seconds);
  if (workerFirst) round.Bare = MeasureBareExchange(true, seconds);
  return round;
}

// The worker against the bare exchange on the same line, measured in turns
// of equal length so that both meet the same machine: each round runs one
// and then the other, the order swapped every round, and the figure is the
// mean of the worker's rates over the mean of the bare exchange's.
std::vector<TFigure> BareRatioFigures(const std::string& name, int slots, double limit, const TBenchOptions& options) {
  const int rounds = options.Quick ? 2 : 4;
  const double seconds = options.Quick ? 1.5 : 4;
  std::cerr << "  " << name << ": " << rounds << " rounds of " << seconds << " s each for the worker (" << slots
            << " slots of period 0) and the bare exchange, in turns, line model on\n";
  double worker = 0, bare = 0, longestBareUs = 0, longestGapUs = 0;
  std::string cpuWait, miscounted;
  for (int round = 0; round < rounds; ++round) {
    const auto [rate, bareRun] = RunRound(slots, seconds, round % 2 == 0);
    if (rate.GapsUs.empty()) return {Failed(name, "fewer than two frames arrived")};
    if (rate.Counted != rate.Received)
      miscounted = "; COUNTED " + std::to_string(rate.Counted) + " BUT RECEIVED " + std::to_string(rate.Received);
    if (options.Verbose)
      std::printf("%s, round %d: worker %.0f/s, bare exchange %.0f/s\n", name.c_str(), round + 1, rate.PerSecond,
                  bareRun.PerSecond);
    worker += rate.PerSecond / rounds;
    bare += bareRun.PerSecond / rounds;
    longestBareUs = std::max(longestBareUs, bareRun.LongestUs);
    longestGapUs = std::max(longestGapUs, rate.GapsUs.back());
    cpuWait = rate.CpuWait;
  }
  TFigure ratio = AtLeast(name + " / bare exchange", worker / bare, limit, 3);
  ratio.Detail = Fixed(worker, 0) + " vs " + Fixed(bare, 0) + " frames/s, " + std::to_string(rounds) +
                 " rounds of " + Fixed(seconds, 1) + " s each in turns; the slowest bare exchange " +
                 Fixed(longestBareUs / 1e3, 1) + " ms, the worker's longest gap " + Fixed(longestGapUs / 1e3, 1) +
                 " ms; last round's " + cpuWait + miscounted;
  if (!miscounted.empty()) ratio.Holds = false;
  const std::string beside = "bare exchange " + Fixed(bare / kLineLimit, 3);
  TFigure line = Shown(name + " / line", worker / kLineLimit, 3, "", beside);
  line.Detail = "the same rounds, over the line's " + Fixed(kLineLimit, 0) + " frames/s";
  return {ratio, line};
}

}  // namespace

// A slot of period 0 goes out at most once per millisecond tick (the due
// test is strictly greater), so one slot alone stops at 1000 frames/s, a
// third of the line.  The runs with more slots show what the scheduler and
// the serial layer do once the tick no longer limits them.  No program
// that waits for each echo gets more out of a pseudo-terminal than the
// bare exchange, so with four slots the worker is held to that.
std::vector<TFigure> RunThroughputBench(const TBenchOptions& options) {
  std::vector<TFigure> figures = {RateFigure("Line throughput", true, 1, 0.97, options)};
  for (TFigure& f : BareRatioFigures("Line throughput, 4 slots", 4, 0.99, options)) figures.push_back(f);
  figures.push_back(RateFigure("Software headroom", false, 1, 5, options));
  figures.push_back(RateFigure("Software headroom, 16 slots", false, 16, 5, options));
  return figures;
}
