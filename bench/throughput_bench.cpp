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
#include "in_turns.h"
#include "rule_makers.h"
#include "run_check.h"
#include "worker_run.h"

namespace {

// 833333 baud, 10 bits a byte; an 8-byte frame is a 14-byte command and a
// 14-byte echo: 336 us of line time.
constexpr double kLineLimit = 833333.0 / 10.0 / 28.0;
// A slot goes out at most once per millisecond tick (the due test is
// strictly greater than its period, in whole milliseconds).
constexpr double kTickLimit = 1000.0;

// What a run of period-0 slots is held to: the line, or for one slot the
// tick, whichever comes first; each figure is the rate over it.
struct TCeiling {
  double PerSecond;
  std::string Name;
};

TCeiling LineCeiling() { return {kLineLimit, "the line's"}; }
TCeiling TickCeiling() { return {kTickLimit, "one slot's tick ceiling of"}; }

// The same for the kind (ak...): slcan's line runs at 115200 baud, and an
// 8-byte frame is a 22-byte frame line and the 2-byte z: 2083 us.
double LineLimit(uint8_t kind) { return kind == akSlcan ? 115200.0 / 10.0 / 24.0 : kLineLimit; }

// Each frame of the example: byte 1 counts 0..14 in its low four
// bits, byte 0 is a CRC over data identifier 1234h and bytes 1 to 7.
TFrameRules CounterAndCrc() {
  TFrameRules rules;
  rules.Counter = Counter(1, 0, 4, 0, 14);
  rules.Checksum = Checksum(TChecksumAlg::Crc8H2F, 0, 0x1234);
  return rules;
}

struct TRate {
  double PerSecond = 0;
  std::vector<double> GapsUs;  // between consecutive frames, sorted
  std::string CpuWait;
  std::string Fault;  // the run's own check (run_check.h)
};

// Enabled slots of period 0 with eight data bytes and the given rules each, logs off.
TRate MeasureRate(bool lineModel, int slots, double seconds, const TFrameRules& rules = {}, uint8_t kind = akOstrik) {
  TRunSpec plan;
  plan.LineModel = lineModel;
  plan.Kind = kind;
  for (int i = 0; i < slots; ++i) {
    plan.Slots.push_back({0x123u + static_cast<uint32_t>(i), 0, 8});
    plan.Slots.back().Rules = rules;
  }
  TWorkerRun run(plan);
  run.Start();
  SleepSeconds(seconds);
  run.Stop();
  run.Finish();
  TRate rate;
  rate.CpuWait = run.CpuWaitText();
  int64_t first = -1, last = -1;
  uint64_t received = 0;
  run.ForEachCanFrame([&](int, int64_t nanos) {
    if (first < 0) first = nanos;
    else rate.GapsUs.push_back(static_cast<double>(nanos - last) / 1e3);
    last = nanos;
    ++received;
  });
  std::sort(rate.GapsUs.begin(), rate.GapsUs.end());
  rate.Fault = RunFault(run, static_cast<std::size_t>(slots));
  if (received > 1) rate.PerSecond = static_cast<double>(received - 1) * 1e9 / static_cast<double>(last - first);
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

TFigure RateFigure(const std::string& name, bool lineModel, int slots, double limit, const TCeiling& ceiling,
                   const TBenchOptions& options) {
  const double seconds = options.Pick(10.5, 3.0, 1.0);
  std::cerr << "  " << name << ": " << seconds << " s, " << slots << " slot(s) of period 0, line model "
            << (lineModel ? "on" : "off") << "\n";
  const TRate rate = MeasureRate(lineModel, slots, seconds);
  if (rate.GapsUs.empty()) return Failed(name, "fewer than two frames arrived");
  if (options.Verbose) PrintGaps(name, rate.GapsUs);
  const TBareExchange bareRun = MeasureBareExchange(lineModel, seconds / 2);
  const double bare = bareRun.PerSecond;
  TFigure f = AtLeast(name, rate.PerSecond / ceiling.PerSecond, limit, 3);
  f.Detail = Fixed(rate.PerSecond, 0) + " frames/s over " + ceiling.Name + " " + Fixed(ceiling.PerSecond, 0) +
             ", median gap " +
             Fixed(GapAt(rate.GapsUs, 0.5), 0) + " us; the bare exchange reaches " + Fixed(bare / kLineLimit, 3) +
             " (" + Fixed(bare, 0) + "/s, its slowest exchange " + Fixed(bareRun.LongestUs / 1e3, 1) +
             " ms, the worker's longest gap " + Fixed(rate.GapsUs.back() / 1e3, 1) + " ms); " + rate.CpuWait;
  AddFault(f, rate.Fault);
  return f;
}

// One worker that the four-slot rounds measure against the bare exchange.
struct TContestant {
  std::string Name;
  TFrameRules Rules;
};

// What a contestant's runs added up to over the rounds.
struct TTally {
  double PerSecond = 0;  // mean over the rounds
  double LongestGapUs = 0;
  std::string CpuWait;   // the last round's
  std::string Faults;    // of every round: miscounted or misbuilt frames
};

void Tally(TTally& tally, const TRate& rate, int round, int rounds) {
  tally.PerSecond += rate.PerSecond / rounds;
  tally.LongestGapUs = std::max(tally.LongestGapUs, rate.GapsUs.empty() ? 0 : rate.GapsUs.back());
  tally.CpuWait = rate.CpuWait;
  const std::string fault = rate.GapsUs.empty() ? "fewer than two frames arrived" : rate.Fault;
  if (!fault.empty()) AddFault(tally.Faults, "round " + std::to_string(round + 1) + ": " + fault);
}

// Workers against the bare exchange on the same line, measured in turns
// of equal length so that all meet the same machine (in_turns.h); each
// figure is the mean of a worker's rates over the mean of the bare
// exchange's.
std::vector<TFigure> BareRatioFigures(const std::vector<TContestant>& contestants, int slots, double limit,
                                      const TBenchOptions& options, uint8_t kind = akOstrik) {
  // Six rounds: the three contestants run in every order once.
  const int rounds = options.Pick(6, 2, 1);
  const double seconds = options.Pick(4.0, 1.5, 0.5);
  std::cerr << "  " << rounds << " rounds of " << seconds << " s each in turns, line model on: the bare exchange";
  for (const TContestant& c : contestants) std::cerr << "; " << c.Name << " (period 0)";
  std::cerr << "\n";
  std::vector<TTally> tallies(contestants.size());
  double bare = 0, longestBareUs = 0;
  InTurns(rounds, contestants.size() + 1, [&](int round, std::size_t which) {
    if (which == contestants.size()) {
      const TBareExchange run = MeasureBareExchange(true, seconds, kind);
      bare += run.PerSecond / rounds;
      longestBareUs = std::max(longestBareUs, run.LongestUs);
      if (options.Verbose) std::printf("Round %d: bare exchange %.0f/s\n", round + 1, run.PerSecond);
      return;
    }
    const TRate rate = MeasureRate(true, slots, seconds, contestants[which].Rules, kind);
    Tally(tallies[which], rate, round, rounds);
    if (options.Verbose)
      std::printf("Round %d: %s %.0f/s\n", round + 1, contestants[which].Name.c_str(), rate.PerSecond);
  });
  std::vector<TFigure> figures;
  for (std::size_t k = 0; k < contestants.size(); ++k) {
    const TTally& t = tallies[k];
    TFigure ratio = AtLeast(contestants[k].Name + " / bare exchange", t.PerSecond / bare, limit, 3);
    ratio.Detail = Fixed(t.PerSecond, 0) + " vs " + Fixed(bare, 0) + " frames/s, " + std::to_string(rounds) +
                   " rounds of " + Fixed(seconds, 1) + " s each in turns; the slowest bare exchange " +
                   Fixed(longestBareUs / 1e3, 1) + " ms, the worker's longest gap " +
                   Fixed(t.LongestGapUs / 1e3, 1) + " ms; last round's " + t.CpuWait;
    AddFault(ratio, t.Faults);
    figures.push_back(ratio);
    const double lineLimit = LineLimit(kind);
    TFigure line = Shown(contestants[k].Name + " / line", t.PerSecond / lineLimit, 3, "",
                         "bare exchange " + Fixed(bare / lineLimit, 3));
    line.Detail = "the same rounds, over the line's " + Fixed(lineLimit, 0) + " frames/s";
    figures.push_back(line);
  }
  return figures;
}

const std::vector<TContestant>& FourSlotContestants() {
  static const std::vector<TContestant> contestants = {
      {"Line throughput, 4 slots", {}},
      {"Line throughput, 4 slots with counter and crc8h2f", CounterAndCrc()}};
  return contestants;
}

// The four slots through an slcan adapter (z after each frame), against the
// bare exchange of the same emulator: a frame line and its z.
const std::vector<TContestant>& SlcanContestants() {
  static const std::vector<TContestant> contestants = {{"Line throughput through slcan, 4 slots", {}}};
  return contestants;
}

}  // namespace

// A slot of period 0 goes out at most once per millisecond tick (the due
// test is strictly greater), so one slot alone stops at 1000 frames/s, a
// third of the line: the one-slot runs are held to that ceiling, which
// shows the scheduler serving the slot at every tick.  The runs with more
// slots show what the scheduler and the serial layer do once the tick no
// longer limits them.  No program that waits for each echo gets more out
// of a pseudo-terminal than the bare exchange, so with four slots the
// worker is held to that.
std::vector<TFigure> RunThroughputBench(const TBenchOptions& options) {
  std::vector<TFigure> figures = {
      RateFigure("Line throughput, 1 slot / its tick ceiling", true, 1, 0.97, TickCeiling(), options)};
  for (TFigure& f : BareRatioFigures(FourSlotContestants(), 4, 0.99, options)) figures.push_back(f);
  for (TFigure& f : RunSlcanBench(options)) figures.push_back(f);
  figures.push_back(RateFigure("Software headroom, 1 slot / its tick ceiling", false, 1, 0.97, TickCeiling(), options));
  figures.push_back(RateFigure("Software headroom, 16 slots / line", false, 16, 5, LineCeiling(), options));
  return figures;
}

std::vector<TFigure> RunSlcanBench(const TBenchOptions& options) {
  return BareRatioFigures(SlcanContestants(), 4, 0.99, options, akSlcan);
}

// The cost of counters and checksums alone: the four-slot rounds.
std::vector<TFigure> RunRulesBench(const TBenchOptions& options) {
  return BareRatioFigures(FourSlotContestants(), 4, 0.99, options);
}
