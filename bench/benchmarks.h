#pragma once
// The benchmarks; each runs its own worker and emulator and returns its figures.

#include <vector>

#include "bench_figure.h"

std::vector<TFigure> RunThroughputBench(const TBenchOptions& options);
// Counters and checksums against the bare exchange: the four-slot rounds alone.
std::vector<TFigure> RunRulesBench(const TBenchOptions& options);
// Four slots through an slcan adapter against the bare exchange of the same emulator.
std::vector<TFigure> RunSlcanBench(const TBenchOptions& options);
// The transmit loop waiting for its next frame against spinning: CPU and period accuracy.
std::vector<TFigure> RunWaitBench(const TBenchOptions& options);
std::vector<TFigure> RunLogMemoryBench(const TBenchOptions& options);
std::vector<TFigure> RunFlushBench(const TBenchOptions& options);
std::vector<TFigure> RunSoakBench(const TBenchOptions& options);
std::vector<TFigure> RunVirtualBench(const TBenchOptions& options);
// A template from a one-hour recording of 100 identifiers: the time and the memory.
std::vector<TFigure> RunTemplateBench(const TBenchOptions& options);
// The same frames from a BLF file, against the candump log's time, and its memory.
std::vector<TFigure> RunBlfTemplateBench(const TBenchOptions& options);
// Templates from a 300-message database, and a signal line's way to the wire beside a data line's.
std::vector<TFigure> RunDbcBench(const TBenchOptions& options);
