// CAN databases: the program file itself, run as a child.
//  - `pellarin --template-from large_300.dbc --node NAME` for each node of
//    the 300-message database of the tests (all 300 messages are read and
//    checked every time; the whole database is refused, as more than 255
//    cyclic messages are), the slowest run against 1 s;
//  - a run of the powertrain fixture's template on the emulator, steered
//    by --control: the time from a `signal` line being written to the first
//    wire frame that carries its bytes, beside the same time for a `data`
//    line, which goes the same way into the frame (a 10 ms frame; the run
//    reads its control input every 10 ms).

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <iostream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "adapter_emulator.h"
#include "benchmarks.h"
#include "child_process.h"
#include "command_exchange.h"
#include "monotonic_clock.h"
#include "test_dir.h"

namespace fs = std::filesystem;

namespace {

#ifdef PELLARIN_PROGRAM_PATH
constexpr const char* kProgramPath = PELLARIN_PROGRAM_PATH;
#else
constexpr const char* kProgramPath = "";  // only the window build makes the program file
#endif

const fs::path kFixtures = fs::path(PELLARIN_SOURCE_DIR) / "tests" / "database" / "fixtures";
constexpr double kTemplateLimitSeconds = 1.0;
const std::vector<std::string> kNodes = {"Engine", "Gearbox", "Brake", "Body", "Dash", "Gateway"};

double Seconds(std::chrono::steady_clock::duration d) { return std::chrono::duration<double>(d).count(); }

// One run of the program to its end; its seconds.
double RunToEnd(const std::vector<std::string>& argv, const fs::path& out, bool mustSucceed) {
  const int fd = ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) throw std::runtime_error("cannot write " + out.string());
  TChildOptions options;
  options.Argv = argv;
  options.StdoutFd = fd;
  const auto start = std::chrono::steady_clock::now();
  TChild child(options);
  ::close(fd);
  const std::optional<int> status = child.Wait(std::chrono::seconds(60));
  const double seconds = Seconds(std::chrono::steady_clock::now() - start);
  if (!status || (mustSucceed && *status != 0))
    throw std::runtime_error("pellarin --template-from did not end well: " + child.Stderr());
  return seconds;
}

std::vector<TFigure> TemplateFigures(const TTestDir& dir) {
  const fs::path database = kFixtures / "large_300.dbc";
  double slowest = 0;
  std::string slowestNode;
  for (const std::string& node : kNodes) {
    const fs::path out = dir.Path() / (node + ".ini");
    const double seconds = RunToEnd({kProgramPath, "--template-from", database.string(), "--node", node}, out, true);
    if (seconds > slowest) {
      slowest = seconds;
      slowestNode = node;
    }
  }
  const double whole = RunToEnd({kProgramPath, "--template-from", database.string()}, dir.Path() / "all.ini", false);
  TFigure time = Below("Template from a 300-message database (one node's): seconds", slowest, kTemplateLimitSeconds,
                       3, "s");
  time.Detail = "slowest node " + slowestNode + " of " + std::to_string(kNodes.size()) +
                "; the whole database, read and refused at its 256th cyclic message: " + Fixed(whole, 3) + " s";
  return {time};
}

struct TLatencies {
  std::vector<double> Signal, Data;  // ms
};

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? 0 : v[v.size() / 2];
}
double Max(const std::vector<double>& v) { return v.empty() ? 0 : *std::max_element(v.begin(), v.end()); }

// The first frame of EngineData (100h) from `from` on whose first two data
// bytes are b0 b1; its time, or -1.
int64_t FirstCarrying(const TAdapterEmulator& emulator, std::size_t from, uint8_t b0, uint8_t b1) {
  uint8_t id[4];
  EncodeCanId(0x100, id);
  const std::vector<TRecordedFrame> frames = emulator.Frames();
  for (std::size_t i = from; i < frames.size(); ++i) {
    const std::vector<uint8_t>& b = frames[i].Bytes;
    if (b.size() >= 8 && b[0] == kCanFrameCode && std::equal(id, id + 4, b.begin() + 2) && b[6] == b0 && b[7] == b1)
      return frames[i].Nanos;
  }
  return -1;
}

TLatencies MeasureEdits(const TTestDir& dir, int rounds) {
  fs::create_directories(dir.Path() / "dbc");
  fs::create_directories(dir.Path() / "TEMPLATES");
  fs::copy_file(kFixtures / "powertrain.dbc", dir.Path() / "dbc" / "powertrain.dbc",
                fs::copy_options::overwrite_existing);
  const fs::path made = dir.Path() / "TEMPLATES" / "8.ini";
  RunToEnd({kProgramPath, "--template-from", (dir.Path() / "dbc" / "powertrain.dbc").string()}, made, true);

  TAdapterEmulator emulator({});
  if (!emulator.Start()) throw std::runtime_error("the emulator did not start");
  int pipeFds[2];
  if (::pipe2(pipeFds, O_CLOEXEC) != 0) throw std::runtime_error("pipe2 failed");
  fs::create_directories(dir.Path() / "logs");
  TChildOptions options;
  options.Argv = {kProgramPath, "--headless", "--port",   emulator.SlavePath(), "--template", made.string(),
                  "--log-dir",  (dir.Path() / "logs").string(), "--control", "-"};
  options.StdinFd = pipeFds[0];
  TChild child(options);
  ::close(pipeFds[0]);
  const auto tell = [&](const std::string& line) {
    if (::write(pipeFds[1], line.data(), line.size()) != static_cast<ssize_t>(line.size()))
      throw std::runtime_error("the control pipe took no line");
  };
  if (!emulator.WaitForFrames(20, std::chrono::seconds(20))) throw std::runtime_error("the run sent nothing");
  TLatencies latencies;
  // EngineSpeed 1000 rpm and 2000 rpm (raw 4000, 8000): A0 0F and 40 1F.
  const struct {
    uint8_t B0, B1;
    const char* Rpm;
  } values[] = {{0xA0, 0x0F, "1000"}, {0x40, 0x1F, "2000"}};
  for (int i = 0; i < rounds; ++i) {
    const auto& v = values[i % 2];
    const bool signal = i % 4 < 2;
    const std::size_t from = emulator.FrameCount();
    // Between two transmissions of the 10 ms frame, at a different phase each time.
    std::this_thread::sleep_for(std::chrono::microseconds(3000 + (i * 1370) % 9000));
    const int64_t written = MonotonicNanos();
    char data[64];
    std::snprintf(data, sizeof data, "data 0 %02X %02X 3C 00 00 00 00 00\n", v.B0, v.B1);
    tell(signal ? std::string("signal EngineData EngineSpeed ") + v.Rpm + "\n" : std::string(data));
    int64_t seen = -1;
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while ((seen = FirstCarrying(emulator, from, v.B0, v.B1)) < 0 && std::chrono::steady_clock::now() < end)
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    if (seen < 0) throw std::runtime_error("an edit never reached the wire: " + child.Stderr());
    (signal ? latencies.Signal : latencies.Data).push_back(static_cast<double>(seen - written) / 1e6);
  }
  tell("stop\n");
  ::close(pipeFds[1]);
  child.Wait(std::chrono::seconds(20));
  emulator.Stop();
  return latencies;
}

}  // namespace

std::vector<TFigure> RunDbcBench(const TBenchOptions& options) {
  if (*kProgramPath == '\0') return {Failed("CAN databases", "the program file is built only with the window")};
  std::cerr << "  databases: templates from a 300-message database, signal and data lines on a run\n";
  TTestDir dir;
  std::vector<TFigure> figures = TemplateFigures(dir);
  const TLatencies l = MeasureEdits(dir, options.Pick(80, 20, 4));
  // A signal line goes into the frame as a data line does: the same poll of
  // the control input, the same store, the frame's next transmission.
  TFigure signal = Below("A signal line to its bytes on the wire (10 ms frame), median: ms", Median(l.Signal),
                         Median(l.Data) + 2.0, 2, "ms");
  signal.Detail = "max " + Fixed(Max(l.Signal), 2) + " ms over " + std::to_string(l.Signal.size()) +
                  " lines; the target is a data line's median + 2 ms (control input read every 10 ms, frame every 10 ms)";
  figures.push_back(signal);
  figures.push_back(Shown("The same for a data line, median", Median(l.Data), 2, "ms",
                          "max " + Fixed(Max(l.Data), 2) + " ms over " + std::to_string(l.Data.size()) + " lines"));
  return figures;
}
