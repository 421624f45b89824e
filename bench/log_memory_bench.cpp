// What a stored log line costs in memory, over what it costs on disk: a run
// with ALOG and CLOG at full rate, the resident memory it added (sampled
// before Start and just before Stop), against the lines and bytes of the
// log file that Stop writes.  The file holds the same lines the memory held,
// plus the dozen or so of the shut-down after the sample; the emulator runs
// as a program of its own, so its recording is not in the figure.

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>

#include "benchmarks.h"
#include "resident_memory.h"
#include "run_check.h"
#include "worker_run.h"

namespace {

constexpr int kSlots = 8;

struct TLogFile {
  uint64_t Lines = 0;
  uint64_t Bytes = 0;
};

TLogFile ReadLogFiles(const std::filesystem::path& folder) {
  TLogFile total;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    if (entry.path().extension() != ".log") continue;
    std::ifstream in(entry.path(), std::ios::binary);
    for (std::istreambuf_iterator<char> c(in), end; c != end; ++c) {
      ++total.Bytes;
      if (*c == '\n') ++total.Lines;
    }
  }
  return total;
}

}  // namespace

std::vector<TFigure> RunLogMemoryBench(const TBenchOptions& options) {
  const double seconds = options.Pick(60.0, 5.0, 1.0);
  std::cerr << "  log memory: " << seconds << " s, ALOG and CLOG on, " << kSlots
            << " slots of period 0, line model off\n";
  TRunSpec plan;
  plan.AdapterLog = plan.CanLog = true;
  // Both identifier forms and every length, as a real template mixes them.
  for (int i = 0; i < kSlots; ++i) {
    const uint32_t id = i % 2 == 0 ? 0x300u + i : 0x80000000u | (0x18DA0000u + i);
    plan.Slots.push_back({id, 0, static_cast<uint8_t>(i + 1)});
  }
  TWorkerRun run(plan);
  const std::size_t before = ResidentBytes();
  run.Start();
  SleepSeconds(seconds);
  const std::size_t after = ResidentBytes();
  run.Stop();
  run.Finish();
  const TLogFile log = ReadLogFiles(run.Folder());
  if (log.Lines == 0) return {Failed("Log memory per line / line length", "no log file written")};
  const double added = static_cast<double>(after) - static_cast<double>(before);
  const double perLine = added / static_cast<double>(log.Lines);
  const double meanLength = static_cast<double>(log.Bytes) / static_cast<double>(log.Lines);
  TFigure f = AtMost("Log memory per line / line length", perLine / meanLength, 1.5, 3);
  f.Detail = Fixed(added / 1048576.0, 1) + " MiB resident for " + std::to_string(log.Lines) + " lines: " +
             Fixed(perLine, 1) + " B/line over " + Fixed(meanLength, 1) + " B/line in the file; " + run.CpuWaitText();
  AddFault(f, RunFault(run, plan.Slots.size()));
  return {f};
}
