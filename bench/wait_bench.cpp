// The two timings an operator chooses between, in turns on the same
// machine: the transmit loop sleeping while no frame is due (the default)
// and the loop spinning for the whole run (precise timing): the worker thread's
// CPU, and how closely ten slots of 10 to 100 ms keep their periods, for
// the adaptive wake-up margin and a few fixed ones (the frontier from which
// a margin is chosen); and what a slow table and a table with every slot
// off cost while they wait.
//
// Period accuracy: every interval between two arrivals of a slot's frame
// (as the emulator timed them) against Period + 1 ms, the spacing the
// whole-millisecond due test aims at.  Slots that fall due in the same tick
// queue behind each other's exchanges on any machine, so the measured
// figure is held to the schedule model (schedule_model.h) run over the same
// time with the exchange time the bare exchange measured in the same rounds.

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <iostream>
#include <string>
#include <vector>

#include "bare_exchange.h"
#include "benchmarks.h"
#include "in_turns.h"
#include "period_deviation.h"
#include "run_check.h"
#include "schedule_model.h"
#include "worker_run.h"

namespace {

constexpr int kSlots = 10;
constexpr double kBusyCpuLimit = 5;    // % of a core, ten slots
constexpr double kIdleCpuLimit = 1;    // % of a core, a slow or switched-off table
constexpr double kSpinFactor = 1.10;   // p99 waiting over p99 spinning
constexpr double kModelFactor = 1.2;   // p99 over the model's

// How the worker passes the time in which no frame is due.
struct TIdleWay {
  std::string Name;
  bool Spin = false;
  int64_t MarginNs = TWakeMargin::kAdaptive;
};

// The reference, the program's own way, then the fixed margins of the frontier.
const std::vector<TIdleWay>& Ways() {
  static const std::vector<TIdleWay> ways = {
      {"precise timing", true},
      {"adaptive margin"},
      {"margin 0 us", false, 0},
      {"margin 100 us", false, 100'000},
      {"margin 300 us", false, 300'000},
      {"margin 1000 us", false, 1'000'000},
  };
  return ways;
}
constexpr std::size_t kSpinning = 0, kAdaptive = 1;

// What the runs of one way added up to.
struct TWayRuns {
  std::vector<TArrivals> Arrivals;  // one per run
  double CpuPercent = 0;            // mean of the runs' shares of a core
  bool CpuUnreadable = false;
  std::string CpuWait;              // the last run's
  std::string Faults;               // the runs' own checks (run_check.h)
};

TRunSpec Plan(const TIdleWay& way, std::vector<TSlotSpec> slots) {
  TRunSpec plan;
  plan.LineModel = true;
  plan.Slots = std::move(slots);
  plan.PreciseTiming = way.Spin;
  plan.WakeMargin = TWakeMargin(way.MarginNs);
  return plan;
}

// Ten enabled slots of 10, 20, ..., 100 ms, eight data bytes each.
std::vector<TSlotSpec> TenSlots() {
  std::vector<TSlotSpec> slots;
  for (int i = 0; i < kSlots; ++i) slots.push_back({static_cast<uint32_t>(0x200 + i), 10u * (i + 1), 8});
  return slots;
}

std::vector<uint32_t> Periods(const std::vector<TSlotSpec>& slots) {
  std::vector<uint32_t> periods;
  for (const TSlotSpec& s : slots) periods.push_back(s.Period);
  return periods;
}

// One run from Start to Stop, added to the way's tally of `runs` runs.
void RunOnce(const TRunSpec& plan, double seconds, int runs, TWayRuns& into) {
  TWorkerRun run(plan);
  run.Start();
  SleepSeconds(seconds);
  run.Stop();
  run.Finish();
  if (run.WorkerCpu() < 0) into.CpuUnreadable = true;
  into.CpuPercent += run.WorkerCpu() * 100 / runs;
  into.CpuWait = run.CpuWaitText();
  AddFault(into.Faults, RunFault(run, plan.Slots.size()));
  TArrivals arrivals(plan.Slots.size());
  run.ForEachCanFrame([&](int slot, int64_t nanos) {
    if (slot >= 0) arrivals[static_cast<std::size_t>(slot)].push_back(nanos);
  });
  into.Arrivals.push_back(std::move(arrivals));
}

// The ten slots for every way and the bare exchange, in turns.
struct TPeriodRounds {
  int Rounds = 0;
  double Seconds = 0;
  std::vector<TWayRuns> Ways;
  double BarePerSecond = 0;  // mean over the rounds
  double LongestBareUs = 0;
};

TPeriodRounds RunPeriodRounds(const TBenchOptions& options) {
  TPeriodRounds r;
  r.Rounds = options.Pick(4, 2, 1);
  r.Seconds = options.Pick(6.0, 2.0, 1.0);
  const double bareSeconds = options.Pick(3.0, 1.0, 0.5);
  std::cerr << "  idle wait: " << r.Rounds << " rounds, each in turns the bare exchange (" << bareSeconds
            << " s) and " << kSlots << " slots of 10..100 ms (" << r.Seconds
            << " s each) with precise timing and waiting with "
            << Ways().size() - 1 << " margins, line model on\n";
  r.Ways.resize(Ways().size());
  InTurns(r.Rounds, Ways().size() + 1, [&](int, std::size_t which) {
    if (which == Ways().size()) {
      const TBareExchange bare = MeasureBareExchange(true, bareSeconds);
      r.BarePerSecond += bare.PerSecond / r.Rounds;
      r.LongestBareUs = std::max(r.LongestBareUs, bare.LongestUs);
      return;
    }
    RunOnce(Plan(Ways()[which], TenSlots()), r.Seconds, r.Rounds, r.Ways[which]);
  });
  return r;
}

std::string Percent(double value) { return Fixed(value, 1) + " %"; }

// "4 runs of 6 s", "1 run of 1.5 s".
std::string Runs(int runs, double seconds) {
  return std::to_string(runs) + (runs == 1 ? " run of " : " runs of ") + Fixed(seconds, seconds < 2 ? 1 : 0) + " s";
}

TPeriodDeviation Deviation(const TWayRuns& runs) { return MeasureDeviation(Periods(TenSlots()), runs.Arrivals); }

void PrintPerSlot(const TPeriodDeviation& measured, const TPeriodDeviation& model) {
  const std::vector<uint32_t> periods = Periods(TenSlots());
  std::printf("Period accuracy per slot, adaptive margin (|deviation| from Period + 1 ms, in ms; the model's in "
              "brackets):\n");
  std::printf("  period  intervals          shortest               p99           largest\n");
  for (std::size_t i = 0; i < periods.size(); ++i) {
    const TSlotDeviation& m = measured.PerSlot[i];
    const TSlotDeviation& e = model.PerSlot[i];
    std::printf("  %6u  %9zu  %8.3f (%6.3f)  %7.3f (%6.3f)  %7.3f (%6.3f)\n", periods[i], m.Intervals, m.ShortestMs,
                e.ShortestMs, m.P99, e.P99, m.Largest, e.Largest);
  }
}

void PrintRounds(const TPeriodRounds& r) {
  std::printf("Idle wait, %d runs of %.1f s each way: CPU of a core and period p99\n", r.Rounds, r.Seconds);
  for (std::size_t k = 0; k < Ways().size(); ++k)
    std::printf("  %-16s  CPU %5.1f %%  p99 %.3f ms\n", Ways()[k].Name.c_str(), r.Ways[k].CpuPercent,
                Deviation(r.Ways[k]).P99);
}

TFigure BusyCpuFigure(const TPeriodRounds& r) {
  const TWayRuns& waiting = r.Ways[kAdaptive];
  TFigure f = AtMost("Worker CPU, 10 slots of 10..100 ms", waiting.CpuPercent, kBusyCpuLimit, 1, "%");
  f.Detail = "the worker thread's CPU time over the time from Start to Stop, adaptive margin, mean of " +
             Runs(r.Rounds, r.Seconds) + "; precise timing in the same rounds " +
             Percent(r.Ways[kSpinning].CpuPercent) + "; last run's " + waiting.CpuWait;
  if (waiting.CpuUnreadable) f = Failed(f.Name, "the worker thread's CPU time could not be read");
  return f;
}

// The operator's two choices side by side: what waiting saves, what
// precise timing buys.
TFigure TimingModesFigure(const TPeriodRounds& r) {
  const TWayRuns& waiting = r.Ways[kAdaptive];
  const TWayRuns& precise = r.Ways[kSpinning];
  TFigure f;
  f.Name = "Timing, 10 slots: waiting | precise timing";
  f.Measured = "CPU " + Percent(waiting.CpuPercent) + " | " + Percent(precise.CpuPercent) + ", p99 " +
               Fixed(Deviation(waiting).P99, 2) + " | " + Fixed(Deviation(precise).P99, 2) + " ms";
  f.Target = "none (the operator's choice)";
  f.Holds = f.Shown = true;
  f.Detail = "the worker thread's share of a core and the 99th percentile of |interval - (Period+1)|, " +
             Runs(r.Rounds, r.Seconds) + " each in turns";
  AddFault(f, waiting.Faults);
  AddFault(f, precise.Faults);
  return f;
}

// The schedule model over one run's time, every exchange taking extraNanos
// beyond the line's time.
TPeriodDeviation Model(const TPeriodRounds& r, int64_t extraNanos) {
  std::vector<TModelSlot> slots;
  for (const TSlotSpec& s : TenSlots()) slots.push_back({s.Period, s.Length});
  const int64_t duration = static_cast<int64_t>(r.Seconds * 1e9);
  return MeasureDeviation(Periods(TenSlots()), ModelArrivals(slots, duration, extraNanos));
}

// The schedule model twice: with the exchange time the bare exchange
// measured in the same rounds (its mean; a pseudo-terminal keeps it well
// above the line's), and with the line's time alone.
struct TModels {
  int64_t ExchangeNanos = 0;
  TPeriodDeviation Bare;
  TPeriodDeviation Line;
};

TModels Models(const TPeriodRounds& r) {
  TModels m;
  m.ExchangeNanos = static_cast<int64_t>(1e9 / r.BarePerSecond);
  m.Bare = Model(r, std::max<int64_t>(0, m.ExchangeNanos - ExchangeNanos(8)));
  m.Line = Model(r, 0);
  return m;
}

std::vector<TFigure> PeriodFigures(const TPeriodRounds& r, const TModels& m) {
  const TPeriodDeviation waiting = Deviation(r.Ways[kAdaptive]);
  const TPeriodDeviation spinning = Deviation(r.Ways[kSpinning]);
  if (waiting.Intervals == 0 || spinning.Intervals == 0 || m.Bare.P99 <= 0)
    return {Failed("Period accuracy", "no intervals")};
  const std::string rounds = std::to_string(r.Rounds) + " rounds of " + Fixed(r.Seconds, 0) + " s in turns";
  TFigure bySpin = AtMost("Period p99: waiting / precise timing", waiting.P99 / spinning.P99, kSpinFactor, 2);
  bySpin.Detail = Fixed(waiting.P99, 3) + " ms (adaptive margin, " + std::to_string(waiting.Intervals) +
                  " intervals) vs " + Fixed(spinning.P99, 3) + " ms (" + std::to_string(spinning.Intervals) +
                  " intervals), " + rounds + "; the slowest bare exchange took " + Fixed(r.LongestBareUs / 1e3, 1) +
                  " ms";
  TFigure byModel = AtMost("Period p99 / model's (bare exchange's time)", waiting.P99 / m.Bare.P99, kModelFactor, 2);
  byModel.Detail = Fixed(waiting.P99, 3) + " ms vs " + Fixed(m.Bare.P99, 3) + " ms in the model with exchanges of " +
                   Fixed(static_cast<double>(m.ExchangeNanos) / 1e3, 0) +
                   " us (the bare exchange's mean in the same rounds; the line's " +
                   Fixed(static_cast<double>(ExchangeNanos(8)) / 1e3, 0) + " us)";
  TFigure byLine = Shown("Period p99 / model's (line time alone)", waiting.P99 / m.Line.P99, 2, "",
                         "model " + Fixed(m.Line.P99, 3) + " ms");
  byLine.Detail =
      "the same intervals; the model's exchanges take the line's time, which a pseudo-terminal never reaches";
  auto beside = [](double s, double model) {
    return "precise timing " + Fixed(s, 3) + " ms, model " + Fixed(model, 3) + " ms";
  };
  std::vector<TFigure> figures = {
      bySpin, byModel, byLine,
      Shown("Period: shortest interval - Period", waiting.ShortestOverPeriod, 3, "ms",
            beside(spinning.ShortestOverPeriod, m.Bare.ShortestOverPeriod)),
      Shown("Period: p99 |interval - (Period+1)|", waiting.P99, 3, "ms", beside(spinning.P99, m.Bare.P99)),
      Shown("Period: largest |interval - (Period+1)|", waiting.Largest, 3, "ms",
            beside(spinning.Largest, m.Bare.Largest))};
  for (std::size_t i = 3; i < figures.size(); ++i) figures[i].Detail = "the same runs, adaptive margin";
  return figures;
}

// One row for each way: CPU and p99 side by side, from which the margin
// that keeps p99 within kSpinFactor of spinning at the least CPU is read.
std::vector<TFigure> FrontierFigures(const TPeriodRounds& r, const TModels& m) {
  const double spinP99 = Deviation(r.Ways[kSpinning]).P99;
  std::vector<TFigure> rows;
  for (std::size_t k = 0; k < Ways().size(); ++k) {
    const TPeriodDeviation d = Deviation(r.Ways[k]);
    TFigure row;
    row.Name = "Frontier, " + Ways()[k].Name + ": CPU | p99 / precise timing";
    row.Measured = Percent(r.Ways[k].CpuPercent) + " | " + Fixed(d.P99 / spinP99, 2);
    row.Target = "none (read against " + Fixed(kBusyCpuLimit, 0) + " % | " + Fixed(kSpinFactor, 2) + ")";
    row.Holds = row.Shown = true;
    row.Detail = "p99 " + Fixed(d.P99, 3) + " ms (" + Fixed(d.P99 / m.Bare.P99, 2) + " x the model's), largest " +
                 Fixed(d.Largest, 3) + " ms; the same rounds";
    AddFault(row, r.Ways[k].Faults);
    rows.push_back(row);
  }
  return rows;
}

// A table that leaves the loop nothing to do for long stretches: its CPU
// waiting, beside spinning in the same rounds.
TFigure IdleCpuFigure(const std::string& name, const std::vector<TSlotSpec>& slots, const TBenchOptions& options) {
  const int rounds = options.Pick(2, 1, 1);
  const double seconds = options.Pick(4.0, 1.5, 0.5);
  std::cerr << "  idle wait: " << name << ", " << rounds << " round(s) of " << seconds
            << " s each waiting and with precise timing in turns\n";
  TWayRuns waiting, spinning;
  InTurns(rounds, 2, [&](int, std::size_t which) {
    const TIdleWay& way = Ways()[which == 0 ? kAdaptive : kSpinning];
    RunOnce(Plan(way, slots), seconds, rounds, which == 0 ? waiting : spinning);
  });
  TFigure f = AtMost("Worker CPU, " + name, waiting.CpuPercent, kIdleCpuLimit, 2, "%");
  f.Detail = "adaptive margin, mean of " + Runs(rounds, seconds) + "; precise timing in the same rounds " +
             Percent(spinning.CpuPercent) + "; last run's " + waiting.CpuWait;
  if (waiting.CpuUnreadable) f = Failed(f.Name, "the worker thread's CPU time could not be read");
  AddFault(f, waiting.Faults);
  AddFault(f, spinning.Faults);
  return f;
}

std::vector<TSlotSpec> SwitchedOff(std::vector<TSlotSpec> slots) {
  for (TSlotSpec& s : slots) s.Enabled = false;
  return slots;
}

}  // namespace

std::vector<TFigure> RunWaitBench(const TBenchOptions& options) {
  const TPeriodRounds rounds = RunPeriodRounds(options);
  const TModels models = Models(rounds);
  if (options.Verbose) {
    PrintRounds(rounds);
    PrintPerSlot(Deviation(rounds.Ways[kAdaptive]), models.Bare);
  }
  std::vector<TFigure> figures = {TimingModesFigure(rounds), BusyCpuFigure(rounds)};
  figures.push_back(IdleCpuFigure("one slot of 1000 ms", {{0x300, 1000, 8}}, options));
  figures.push_back(IdleCpuFigure("every slot off", SwitchedOff(TenSlots()), options));
  for (TFigure& f : PeriodFigures(rounds, models)) figures.push_back(f);
  for (TFigure& f : FrontierFigures(rounds, models)) figures.push_back(f);
  return figures;
}
