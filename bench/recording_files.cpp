#include "recording_files.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <functional>
#include <queue>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "frame_log.h"
#include "frame_rules.h"

namespace {

#ifdef PELLARIN_PROGRAM_PATH
constexpr const char* kProgramPath = PELLARIN_PROGRAM_PATH;
#else
constexpr const char* kProgramPath = "";  // only the window build makes the program file
#endif

// Ten identifiers' periods, in ms: 57 frames a second.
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

// Each frame in the order of its stamp (microseconds from the start), its
// identifier 100h + i, 8 bytes.
uint64_t Generate(int identifiers, int seconds, const std::function<void(int64_t, uint32_t, const uint8_t*)>& put) {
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
    put(s.NextMicros + jitter(random), static_cast<uint32_t>(0x100 + s.Index), data);
    ++sent[k];
    ++frames;
    s.NextMicros += int64_t{kPeriods[s.Index % 10]} * 1000;
    due.push(s);
  }
  return frames;
}

}  // namespace

uint64_t WriteCandumpRecording(const std::filesystem::path& path, int identifiers, int seconds) {
  FILE* out = std::fopen(path.c_str(), "w");
  if (!out) throw std::runtime_error("cannot write " + path.string());
  std::vector<char> buffer(1 << 20);
  std::setvbuf(out, buffer.data(), _IOFBF, buffer.size());
  const uint64_t frames = Generate(identifiers, seconds, [&](int64_t stamp, uint32_t id, const uint8_t* d) {
    std::fprintf(out, "(%lld.%06lld) can0 %03X#%02X%02X%02X%02X%02X%02X%02X%02X\n",
                 static_cast<long long>(1'700'000'000 + stamp / 1'000'000), static_cast<long long>(stamp % 1'000'000),
                 static_cast<unsigned>(id), d[0], d[1], d[2], d[3], d[4], d[5], d[6], d[7]);
  });
  if (std::fclose(out) != 0) throw std::runtime_error("cannot write " + path.string());
  return frames;
}

// Written by a child of its own: the log holds every object in memory
// until it writes them, and a child forked from a process that big starts
// its peak resident memory (ru_maxrss, which MakeTemplate measures) there.
uint64_t WriteBlfRecording(const std::filesystem::path& path, int identifiers, int seconds) {
  const auto moment = [](int64_t micros) {
    return TLogMoment{{1'700'000'000 + micros / 1'000'000, static_cast<long>(micros % 1'000'000) * 1000},
                      {100 + micros / 1'000'000, static_cast<long>(micros % 1'000'000) * 1000}};
  };
  const pid_t pid = fork();
  if (pid < 0) throw std::runtime_error("fork failed");
  if (pid == 0) {
    TFrameLog log;
    log.Begin(TLogFormat::Blf, "can0", moment(0));
    Generate(identifiers, seconds, [&](int64_t stamp, uint32_t id, const uint8_t* d) {
      TCanFrame frame;
      frame.CanId = id;
      frame.Length = 8;
      std::copy(d, d + 8, frame.Data);
      log.Add(frame, moment(stamp), {}, TBusDirection::Rx);
    });
    // The log names its file by its format: path with .blf.
    int err = 0;
    _exit(log.PathFor(path.string()) == path.string() && log.WriteTo(path.string(), err) ? 0 : 1);
  }
  int status = 0;
  if (::waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
    throw std::runtime_error("cannot write " + path.string());
  return Generate(identifiers, seconds, [](int64_t, uint32_t, const uint8_t*) {});
}

bool ProgramFileBuilt() { return *kProgramPath != '\0'; }

TTemplateRun MakeTemplate(const std::filesystem::path& recording) {
  if (!ProgramFileBuilt()) throw std::runtime_error("the program file is built only with the window");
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
    throw std::runtime_error("pellarin --template-from " + recording.filename().string() + " did not end well");
  return {std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(),
          static_cast<double>(usage.ru_maxrss)};
}
