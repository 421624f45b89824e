// How fast the traffic log reaches the disk: a million stored CLOG lines
// through the log's own write, against one plain write() of the same bytes
// into the same folder, timed in turns.

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <vector>

#include "benchmarks.h"
#include "test_dir.h"
#include "traffic_log.h"

namespace {

using TClock = std::chrono::steady_clock;

// A run's worth of "TxD(CAN..)" lines as the scheduler logs them, about a
// third of a millisecond apart.
void Fill(TTrafficLog& log, int lines) {
  static const uint8_t kData[8] = {0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77, 0x88};
  for (int i = 0; i < lines; ++i) {
    const uint32_t id = i % 2 == 0 ? 0x100u + i % 64 : 0x18DA0000u + i % 64;
    char head[32];
    std::snprintf(head, sizeof head, "TxD(CAN%s): %08X: ", id > 0x7FF ? "29" : "11", id);
    log.Add(static_cast<uint32_t>(i / 3), head + HexDump(kData, 1, 1 + i % 8));
  }
}

void PlainWrite(const std::string& path, const std::string& bytes) {
  const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (fd < 0) throw std::runtime_error("cannot create " + path);
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
    if (n <= 0) throw std::runtime_error("cannot write " + path);
    done += static_cast<std::size_t>(n);
  }
  close(fd);
}

std::string FileText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

template <typename F>
double Seconds(F&& f) {
  const TClock::time_point start = TClock::now();
  f();
  return std::chrono::duration<double>(TClock::now() - start).count();
}

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

}  // namespace

std::vector<TFigure> RunFlushBench(const TBenchOptions& options) {
  const int rounds = options.Pick(7, 3, 1);
  const int lines = options.Pick(1'000'000, 1'000'000, 20'000);
  std::cerr << "  flush speed: " << lines << " lines, " << rounds << " rounds\n";
  TTestDir dir;
  const std::string logPath = (dir.Path() / "log.log").string();
  const std::string plainPath = (dir.Path() / "plain.log").string();
  std::vector<double> logTimes, plainTimes;
  std::size_t bytes = 0;
  std::string fault;
  for (int round = 0; round < rounds; ++round) {
    TTrafficLog log;
    Fill(log, lines);
    const std::string copy = log.Text();
    bytes = copy.size();
    std::filesystem::remove(logPath);
    std::filesystem::remove(plainPath);
    int err = 0;
    // Turn about, so that neither always meets a cache the other warmed.
    auto viaLog = [&] {
      logTimes.push_back(Seconds([&] {
        if (!log.WriteTo(logPath, err)) throw std::runtime_error("the log's write failed");
      }));
    };
    auto plain = [&] { plainTimes.push_back(Seconds([&] { PlainWrite(plainPath, copy); })); };
    if (round % 2 == 0) {
      viaLog();
      plain();
    } else {
      plain();
      viaLog();
    }
    if (fault.empty() && FileText(logPath) != copy) fault = "the log's file does not hold the lines the log held";
    if (options.Verbose)
      std::printf("Flush round %d: log %.1f ms, plain write %.1f ms\n", round + 1, logTimes.back() * 1e3,
                  plainTimes.back() * 1e3);
  }
  const double logTime = Median(logTimes);
  const double plainTime = Median(plainTimes);
  TFigure f = AtMost("Flush time / plain write()", logTime / plainTime, 2, 3);
  f.Detail = "median of " + std::to_string(rounds) + ": " + Fixed(logTime * 1e3, 1) + " ms vs " +
             Fixed(plainTime * 1e3, 1) + " ms for " + std::to_string(lines) + " lines, " +
             Fixed(static_cast<double>(bytes) / 1048576.0, 1) + " MiB";
  AddFault(f, fault);
  return {f};
}
