#pragma once
// The benchmarks' own check of a worker's run: a figure holds only for a
// run that sent what it counted, each frame built as its slot makes it.

#include <cstdint>
#include <string>

#include "worker_run.h"

struct TRunCheck {
  uint64_t Frames = 0;           // that the emulator received
  uint64_t MiscountedSlots = 0;  // whose SentCount differs from their frames
  uint64_t Misbuilt = 0;         // frames not as their slot makes them
  uint64_t Strangers = 0;        // frames with the identifier of no slot
  std::string Fault;             // "" when all of it holds, else what did not
};

// After Finish: every slot's SentCount equals the frames of its identifier
// the emulator received, no frame came with another identifier, and each
// frame carries its slot's data with the counter's next value and the
// checksum put in (every frame is echoed here, so each one carries the next
// value).
TRunCheck CheckRun(const TWorkerRun& run, std::size_t slots);

// The same, what did not hold alone.
inline std::string RunFault(const TWorkerRun& run, std::size_t slots) { return CheckRun(run, slots).Fault; }
