// A template from a long recording: the program file itself, run as a
// child, `pellarin --template-from <recording> > /dev/null`, on candump
// logs generated here of 100 identifiers with counters and checksums of
// every kind (so that every search runs to the end), the time it takes and
// its peak resident memory (the child's ru_maxrss).  That the memory does
// not grow with the frames shows in a quarter-hour recording's peak beside
// the hour's; what an identifier costs, in 200 identifiers' peak beside
// 100's.

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <queue>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "benchmarks.h"
#include "frame_rules.h"
#include "test_dir.h"

namespace {

#ifdef PELLARIN_PROGRAM_PATH
constexpr const char* kProgramPath = PELLARIN_PROGRAM_PATH;
#else
constexpr const char* kProgramPath = "";  // only the window build makes the program file
#endif

constexpr double kSecondsLimit = 10;
constexpr double kGrowthLimitKiB = 1024;
// Ten identifiers' periods, in ms: 57 frames a second, so 100 identifiers
// make 2.05 million frames in an hour.
constexpr int kPeriods[] = {50, 100, 100, 200, 200, 500, 500, 1000, 1000, 1000};

// The rules of identifier i: a counter of 4 or 8 bits and a checksum of
// each algorithm, with and without a data identifier.
TFrameRules RulesOf(int i) {
  TFrameRules rules;
  rules.Counter = i % 2 == 0 ? TCounterRule{true, 1, 0, 4, 0, 14, 1} : TCounterRule{true, 1, 0, 8, 0, 255, 1};
  constexpr TChecksumAlg kAlgs[] = {TChecksumAlg::Xor, TChecksumAlg::Sum, TChecksumAlg::Crc8, TChecksumAlg::Crc8H2F};
  rules.Checksum = {kAlgs[i % 4], 0, i % 8 >= 6, static_cast<uint16_t>(0x1234 + i)};
  if (rules.Checksum.HasDataId && (rules.Checksum.Alg == TChecksumAlg::Xor || rules.Checksum.Alg == TChecksumAlg::Sum))
    rules.Checksum.HasDataId = false;
  return rules;
}

struct TSender {
  int64_t NextMicros = 0;
  int Index = 0;
  bool operator>(const TSender& other) const { return NextMicros > other.NextMicros; }
};

// A candump log of `identifiers` frames for `seconds`, each sent at its
// period with up to 0.3 ms of jitter, its counter counting, its checksum
// right, and byte 3 a signal that changes now and then.  Returns the
// number of frames.
uint64_t WriteRecording(const std::filesystem::path& path, int identifiers, int seconds) {
  FILE* out = std::fopen(path.c_str(), "w");
  if (!out) throw std::runtime_error("cannot write " + path.string());
  std::vector<char> buffer(1 << 20);
  std::setvbuf(out, buffer.data(), _IOFBF, buffer.size());
  std::mt19937 random(24);
  std::uniform_int_distribution<int64_t> jitter(0, 300);
  std::priority_queue<TSender, std::vector<TSender>, std::greater<>> due;
  std::vector<uint8_t> counters(static_cast<std::size_t>(identifiers), 0);
  std::vector<uint64_t> sent(static_cast<std::size_t>(identifiers), 0);
  for (int i = 0; i < identifiers; ++i) due.push({i * 997 % 50'000, i});
  const int64_t end = int64_t{seconds} * 1'000'000;
  uint64_t frames = 0;
  while (due.top().NextMicros < end) {
    TSender s = due.top();
    due.pop();
    const auto k = static_cast<std::size_t>(s.Index);
    const TFrameRules rules = RulesOf(s.Index);
    uint8_t data[8] = {0, 0, 0x22, static_cast<uint8_t>(sent[k] / 10 * 37), 0x44, 0x55, 0x66, 0x77};
    ApplyRules(rules, counters[k], data, 8);
    counters[k] = NextCounterValue(rules.Counter, counters[k]);
    const int64_t stamp = s.NextMicros + jitter(random);
    std::fprintf(out, "(%lld.%06lld) can0 %03X#%02X%02X%02X%02X%02X%02X%02X%02X\n",
                 static_cast<long long>(1'700'000'000 + stamp / 1'000'000), static_cast<long long>(stamp % 1'000'000),
                 0x100 + s.Index, data[0], data[1], data[2], data[3], data[4], data[5], data[6], data[7]);
    ++sent[k];
    ++frames;
    s.NextMicros += int64_t{kPeriods[s.Index % 10]} * 1000;
    due.push(s);
  }
  if (std::fclose(out) != 0) throw std::runtime_error("cannot write " + path.string());
  return frames;
}

struct TMeasured {
  double Seconds = 0;
  double PeakKiB = 0;
};

// The program on the recording, its output to /dev/null.
TMeasured MakeTemplate(const std::filesystem::path& recording) {
  const auto start = std::chrono::steady_clock::now();
  const pid_t pid = fork();
  if (pid < 0) throw std::runtime_error("fork failed");
  if (pid == 0) {
    const int null = ::open("/dev/null", O_WRONLY);
    ::dup2(null, STDOUT_FILENO);
    ::dup2(null, STDERR_FILENO);
    ::execl(kProgramPath, kProgramPath, "--template-from", recording.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  int status = 0;
  rusage usage{};
  if (::wait4(pid, &status, 0, &usage) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
    throw std::runtime_error("pellarin --template-from did not end well");
  return {std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(),
          static_cast<double>(usage.ru_maxrss)};
}

// Generated, measured, and removed again: a recording of an hour is tens
// of megabytes.
TMeasured Measure(const TTestDir& dir, int identifiers, int seconds, uint64_t& frames) {
  const std::filesystem::path path = dir.Path() / "recording.log";
  frames = WriteRecording(path, identifiers, seconds);
  const TMeasured measured = MakeTemplate(path);
  std::filesystem::remove(path);
  return measured;
}

std::string Millions(uint64_t frames) { return Fixed(static_cast<double>(frames) / 1e6, 2) + " million frames"; }

}  // namespace

std::vector<TFigure> RunTemplateBench(const TBenchOptions& options) {
  const char* const name = "Template from a one-hour recording, 100 identifiers: seconds";
  if (*kProgramPath == '\0') return {Failed(name, "the program file is built only with the window")};
  const int hour = options.Pick(3600, 240, 20);
  std::cerr << "  template from a recording: 100 identifiers for " << hour << " s and " << hour / 4
            << " s, 200 for " << hour / 4 << " s\n";
  TTestDir dir;
  uint64_t frames = 0, quarterFrames = 0, wideFrames = 0;
  const TMeasured full = Measure(dir, 100, hour, frames);
  const TMeasured quarter = Measure(dir, 100, hour / 4, quarterFrames);
  const TMeasured wide = Measure(dir, 200, hour / 4, wideFrames);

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
