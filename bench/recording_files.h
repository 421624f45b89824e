#pragma once
// The recordings the template benchmarks read, and the program run on one:
// frames of many identifiers generated here, each at its period with a
// little jitter, with counters and checksums of every kind and a byte that
// changes now and then, so that every search of the template runs to its
// end; written as a candump log or as a BLF file.

#include <cstdint>
#include <filesystem>

// 100 identifiers make 2.05 million frames in an hour.
// The number of frames written.
uint64_t WriteCandumpRecording(const std::filesystem::path& path, int identifiers, int seconds);
// The same frames as the program's own BLF log holds them.
uint64_t WriteBlfRecording(const std::filesystem::path& path, int identifiers, int seconds);

struct TTemplateRun {
  double Seconds = 0;
  double PeakKiB = 0;  // the program's peak resident memory
};

// Whether this build made the program file (only the window's does).
bool ProgramFileBuilt();

// `pellarin --template-from <recording> > /dev/null`, the program file
// itself run as a child; throws when it does not end well.
TTemplateRun MakeTemplate(const std::filesystem::path& recording);
