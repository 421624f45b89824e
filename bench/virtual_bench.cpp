// The program's resident memory over a long run on its built-in virtual
// adapter, which runs the emulator inside the program: anything the
// emulator keeps per frame shows here (it used to keep every one, about
// 110 KiB/s).  The real program file runs as a child, `pellarin
// --headless`, and its VmRSS is read from /proc while it sends.

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iomanip>
#include <iostream>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "benchmarks.h"
#include "child_process.h"
#include "resident_memory.h"
#include "test_dir.h"

namespace {

constexpr int kSlots = 16;
constexpr double kFlatKiB = 1024;
constexpr std::chrono::seconds kExchangeWait{30};
// After the program's own end: the shut-down and the table of frames.
constexpr std::chrono::seconds kEndWait{30};

using TClock = std::chrono::steady_clock;

#ifdef PELLARIN_PROGRAM_PATH
constexpr const char* kProgramPath = PELLARIN_PROGRAM_PATH;
#else
constexpr const char* kProgramPath = "";  // only the window build makes the program file
#endif

// 500 kbit/s, sample point 80 %, SJW 15 %; sixteen enabled slots of
// period 0 with eight data bytes, each its own identifier.
void WriteTemplate(const std::filesystem::path& path) {
  std::ofstream out(path);
  out << "Sixteen slots of period 0\n500000\n4\n2\n276\n393\n120\n120\n";
  for (int i = 0; i < kSlots; ++i)
    out << "1 0000 " << std::hex << std::uppercase << std::setw(8) << std::setfill('0') << (0x300 + i) << std::dec
        << " 11 22 33 44 55 66 77 88\n";
  if (!out) throw std::runtime_error("cannot write " + path.string());
}

// The frames sent, from the table the program prints at the end.
uint64_t SentFrames(const std::string& table) {
  std::istringstream in(table);
  std::string line;
  std::getline(in, line);  // the header
  uint64_t sent = 0;
  while (std::getline(in, line)) {
    const std::size_t tab = line.rfind('\t');
    if (tab != std::string::npos) sent += std::stoull(line.substr(tab + 1));
  }
  return sent;
}

struct TResidentSamples {
  std::size_t First = 0, Middle = 0, Last = 0;
  double Seconds = 0;  // from the first sample to the last
};

// After the first second of Exchange, which settles whatever the run sets
// up once, in the middle, and a second before the program's own end.  The
// program counts its seconds from a moment after `started`, so the last
// sample always comes before its end.
TResidentSamples SampleResident(pid_t pid, TClock::time_point started, double seconds) {
  const TClock::time_point last =
      started + std::chrono::duration_cast<TClock::duration>(std::chrono::duration<double>(seconds - 1));
  std::this_thread::sleep_for(std::chrono::duration<double>(std::min(1.0, seconds / 4)));
  const TClock::time_point first = TClock::now();
  TResidentSamples samples;
  samples.First = ResidentBytesOf(pid);
  std::this_thread::sleep_until(first + (last - first) / 2);
  samples.Middle = ResidentBytesOf(pid);
  std::this_thread::sleep_until(last);
  samples.Last = ResidentBytesOf(pid);
  samples.Seconds = std::chrono::duration<double>(TClock::now() - first).count();
  return samples;
}

std::string MiB(std::size_t bytes) { return Fixed(static_cast<double>(bytes) / 1048576.0, 2); }

}  // namespace

std::vector<TFigure> RunVirtualBench(const TBenchOptions& options) {
  const std::string name = "Virtual adapter: resident growth";
  if (*kProgramPath == '\0') return {Failed(name, "the program is built only with the window (PELLARIN_WINDOW=ON)")};
  const double seconds = options.VirtualMinutes * 60;
  std::cerr << "  virtual adapter: " << seconds / 60 << " min, pellarin --headless, " << kSlots
            << " slots of period 0\n";
  TTestDir dir;
  WriteTemplate(dir.Path() / "16.ini");
  const std::vector<std::string> args{kProgramPath, "--headless", "--port", "Virtual adapter",
                                      "--template", (dir.Path() / "16.ini").string(), "--seconds",
                                      Fixed(seconds, 1), "--log-dir", dir.Path().string()};
  const TClock::time_point started = TClock::now();
  TChild program(TChildOptions{.Argv = args});
  if (!program.AwaitOutput(true, " Exchange\n", kExchangeWait))
    return {Failed(name, "the program did not reach Exchange: " + program.Stderr())};
  const TResidentSamples rss = SampleResident(program.Pid(), started, seconds);
  const auto endWait = std::chrono::duration_cast<std::chrono::milliseconds>(
      started + std::chrono::duration<double>(seconds) + kEndWait - TClock::now());
  if (program.Wait(endWait) != 0 || rss.First == 0 || rss.Last == 0)
    return {Failed(name, "the program did not run to its end: " + program.Stderr())};
  const uint64_t sent = SentFrames(program.Stdout());
  const double growth = (static_cast<double>(rss.Last) - static_cast<double>(rss.First)) / 1024;
  TFigure f = AtMost(name, growth, kFlatKiB, 0, "KiB");
  f.Detail = "VmRSS " + MiB(rss.First) + " / " + MiB(rss.Middle) + " / " + MiB(rss.Last) + " MiB over " +
             Fixed(rss.Seconds, 0) + " s from 1 s after Exchange; " + std::to_string(sent) + " frames in the " +
             Fixed(seconds, 0) + " s run (" + Fixed(static_cast<double>(sent) / seconds, 0) + "/s), " +
             std::to_string(kSlots) + " slots of period 0";
  if (sent == 0) AddFault(f, "the program's table of frames counts none sent");
  return {f};
}
