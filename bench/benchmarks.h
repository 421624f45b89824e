#pragma once
// The benchmarks; each runs its own worker and emulator and returns its figures.

#include <vector>

#include "bench_figure.h"

std::vector<TFigure> RunThroughputBench(const TBenchOptions& options);
std::vector<TFigure> RunPeriodBench(const TBenchOptions& options);
std::vector<TFigure> RunLogMemoryBench(const TBenchOptions& options);
std::vector<TFigure> RunFlushBench(const TBenchOptions& options);
std::vector<TFigure> RunSoakBench(const TBenchOptions& options);
std::vector<TFigure> RunVirtualBench(const TBenchOptions& options);
