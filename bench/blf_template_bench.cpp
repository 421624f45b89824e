// A template from a long BLF recording: the program file itself, run as a
// child, `pellarin --template-from <recording>.blf > /dev/null`, on a BLF
// file of the same generated frames as the candump benchmark's (100
// identifiers with counters and checksums of every kind, an hour: 2.05
// million frames), written by the program's own BLF log.  Its time beside
// the candump log's of the very same frames, the two run in turns; and its
// peak resident memory beside a quarter of the recording's, which shows
// that inflating and reading the containers does not grow with the file.

#include <algorithm>
#include <filesystem>
#include <iostream>
#include <string>
#include <vector>

#include "benchmarks.h"
#include "recording_files.h"
#include "test_dir.h"

namespace {

constexpr double kSecondsLimit = 10;
constexpr double kOverCandumpLimit = 1.5;
constexpr double kGrowthLimitKiB = 1024;
constexpr int kTurns = 3;

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

std::string Mib(double kib) { return Fixed(kib / 1024, 2) + " MiB"; }

}  // namespace

std::vector<TFigure> RunBlfTemplateBench(const TBenchOptions& options) {
  const char* const name = "Template from a one-hour BLF recording, 100 identifiers: seconds";
  if (!ProgramFileBuilt()) return {Failed(name, "the program file is built only with the window")};
  const int hour = options.Pick(3600, 240, 20);
  std::cerr << "  template from a BLF recording: 100 identifiers for " << hour << " s, against the candump log of the "
            << "same frames, " << kTurns << " turns; and for " << hour / 4 << " s\n";
  TTestDir dir;
  const std::filesystem::path blf = dir.Path() / "recording.blf", candump = dir.Path() / "recording.log";
  const uint64_t frames = WriteBlfRecording(blf, 100, hour);
  WriteCandumpRecording(candump, 100, hour);
  const double blfBytes = static_cast<double>(std::filesystem::file_size(blf));
  const double candumpBytes = static_cast<double>(std::filesystem::file_size(candump));
  std::vector<double> blfSeconds, candumpSeconds;
  double peak = 0;
  for (int turn = 0; turn < kTurns; ++turn) {
    // Which goes first changes from turn to turn.
    for (int which = 0; which < 2; ++which) {
      if ((which + turn) % 2 == 0) {
        const TTemplateRun run = MakeTemplate(blf);
        blfSeconds.push_back(run.Seconds);
        peak = std::max(peak, run.PeakKiB);
      } else {
        candumpSeconds.push_back(MakeTemplate(candump).Seconds);
      }
    }
  }
  std::filesystem::remove(blf);
  std::filesystem::remove(candump);
  WriteBlfRecording(blf, 100, hour / 4);
  const TTemplateRun quarter = MakeTemplate(blf);
  std::filesystem::remove(blf);

  const double seconds = Median(blfSeconds), candumpMedian = Median(candumpSeconds);
  TFigure time = Below(name, seconds, kSecondsLimit, 2, "s");
  time.Detail = Fixed(static_cast<double>(frames) / 1e6, 2) + " million frames" +
                (hour != 3600 ? " (" + std::to_string(hour) + " s of it)" : "") + " in " + Mib(blfBytes / 1024) +
                " (candump: " + Mib(candumpBytes / 1024) + "), median of " + std::to_string(kTurns);
  TFigure ratio = AtMost("The same over the candump log of the same frames", seconds / candumpMedian, kOverCandumpLimit, 2);
  ratio.Detail = Fixed(seconds, 2) + " s against " + Fixed(candumpMedian, 2) + " s, in turns";
  TFigure growth = AtMost("The same: peak memory over a quarter of the BLF recording's", peak - quarter.PeakKiB,
                          kGrowthLimitKiB, 0, "KiB");
  growth.Detail = Mib(peak) + " for the hour, " + Mib(quarter.PeakKiB) + " for the quarter, the program's own "
                  "libraries included";
  return {time, ratio, growth};
}
