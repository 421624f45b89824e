// A long full-rate run of a full table: at the end every slot's SentCount
// must equal the frames of that slot the emulator received, and the resident
// memory must not have grown (logs are off, so nothing should).

#include <algorithm>
#include <cstdint>
#include <iostream>
#include <string>
#include <vector>

#include "benchmarks.h"
#include "resident_memory.h"
#include "run_check.h"
#include "worker_run.h"

namespace {

constexpr int kSlots = 255;
constexpr double kFlatBytes = 1 << 20;

// Both identifier forms and every length, all identifiers distinct.
TRunSpec FullTable() {
  TRunSpec plan;
  for (int i = 0; i < kSlots; ++i) {
    uint32_t id = 0x100u + i;                                  // 11-bit
    if (i % 3 == 1) id = 0x18DA0000u + i;                      // 29-bit by value
    if (i % 3 == 2) id = 0x80000000u | (0x10u + i);            // 29-bit by bit 31
    plan.Slots.push_back({id, 0, static_cast<uint8_t>(i % 9)});
  }
  return plan;
}

std::string MiB(std::size_t bytes) { return Fixed(static_cast<double>(bytes) / 1048576.0, 2); }

}  // namespace

std::vector<TFigure> RunSoakBench(const TBenchOptions& options) {
  const double seconds = options.SoakMinutes * 60;
  std::cerr << "  soak: " << seconds / 60 << " min, " << kSlots << " slots of period 0, logs off, line model off\n";
  const TRunSpec plan = FullTable();
  TWorkerRun run(plan);
  run.Start();
  // The first second settles whatever the run sets up once.
  const double settle = std::min(1.0, seconds / 4);
  SleepSeconds(settle);
  const std::size_t atStart = ResidentBytes();
  SleepSeconds((seconds - settle) / 2);
  const std::size_t atMiddle = ResidentBytes();
  SleepSeconds((seconds - settle) / 2);
  const std::size_t atEnd = ResidentBytes();
  run.Stop();
  run.Finish();

  const TRunCheck check = CheckRun(run, kSlots);
  const uint64_t total = check.Frames;
  const std::size_t highest = std::max(atMiddle, atEnd);
  const double growth = static_cast<double>(highest) - static_cast<double>(atStart);
  TFigure counts = AtMost("Soak: slots with SentCount != received",
                          static_cast<double>(check.MiscountedSlots + check.Strangers), 0, 0);
  counts.Detail = std::to_string(total) + " frames in " + Fixed(seconds, 0) + " s (" +
                  Fixed(static_cast<double>(total) / seconds, 0) + "/s), " + std::to_string(check.Strangers) +
                  " with an unknown identifier; " + run.CpuWaitText();
  AddFault(counts, check.Fault);
  TFigure memory = AtMost("Soak: resident growth", growth / 1024, kFlatBytes / 1024, 0, "KiB");
  memory.Detail = "RSS " + MiB(atStart) + " / " + MiB(atMiddle) + " / " + MiB(atEnd) + " MiB at start / middle / end";
  const std::vector<std::string> problems = run.SequenceProblems();
  if (!problems.empty()) counts.Detail += "; emulator: " + problems.front();
  return {counts, memory};
}
