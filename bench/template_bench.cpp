// A template from a long recording: the program file itself, run as a
// child, `pellarin --template-from <recording> > /dev/null`, on candump
// logs generated here of 100 identifiers with counters and checksums of
// every kind (so that every search runs to the end), the time it takes and
// its peak resident memory (the child's ru_maxrss).  That the memory does
// not grow with the frames shows in a quarter-hour recording's peak beside
// the hour's; what an identifier costs, in 200 identifiers' peak beside
// 100's.

#include <filesystem>
#include <iostream>
#include <stdexcept>
#include <string>
#include <vector>

#include "benchmarks.h"
#include "recording_files.h"
#include "test_dir.h"

namespace {

constexpr double kSecondsLimit = 10;
constexpr double kGrowthLimitKiB = 1024;

// Generated, measured, and removed again: a recording of an hour is tens
// of megabytes.
TTemplateRun Measure(const TTestDir& dir, int identifiers, int seconds, uint64_t& frames) {
  const std::filesystem::path path = dir.Path() / "recording.log";
  frames = WriteCandumpRecording(path, identifiers, seconds);
  const TTemplateRun measured = MakeTemplate(path);
  std::filesystem::remove(path);
  return measured;
}

std::string Millions(uint64_t frames) { return Fixed(static_cast<double>(frames) / 1e6, 2) + " million frames"; }

}  // namespace

std::vector<TFigure> RunTemplateBench(const TBenchOptions& options) {
  const char* const name = "Template from a one-hour recording, 100 identifiers: seconds";
  if (!ProgramFileBuilt()) return {Failed(name, "the program file is built only with the window")};
  const int hour = options.Pick(3600, 240, 20);
  std::cerr << "  template from a recording: 100 identifiers for " << hour << " s and " << hour / 4
            << " s, 200 for " << hour / 4 << " s\n";
  TTestDir dir;
  uint64_t frames = 0, quarterFrames = 0, wideFrames = 0;
  const TTemplateRun full = Measure(dir, 100, hour, frames);
  const TTemplateRun quarter = Measure(dir, 100, hour / 4, quarterFrames);
  const TTemplateRun wide = Measure(dir, 200, hour / 4, wideFrames);

  TFigure time = Below(name, full.Seconds, kSecondsLimit, 2, "s");
  time.Detail = Millions(frames) + (hour != 3600 ? " (" + std::to_string(hour) + " s of it)" : "") + ", " +
                Fixed(static_cast<double>(frames) / full.Seconds / 1e6, 2) + " million frames/s";
  TFigure growth = AtMost("The same: peak memory over a quarter of the recording's", full.PeakKiB - quarter.PeakKiB,
                          kGrowthLimitKiB, 0, "KiB");
  growth.Detail = Fixed(full.PeakKiB / 1024, 2) + " MiB for " + Millions(frames) + ", " +
                  Fixed(quarter.PeakKiB / 1024, 2) + " MiB for " + Millions(quarterFrames) + "; 200 identifiers " +
                  Fixed(wide.PeakKiB / 1024, 2) + " MiB: " + Fixed((wide.PeakKiB - quarter.PeakKiB) / 100, 1) +
                  " KiB an identifier";
  return {time, growth};
}
