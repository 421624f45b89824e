// The program's runs as the field's tools judge them: can-utils' converters
// read the CAN log in the candump and the ASC format and must find exactly
// the frames the adapter received, in order; the bus load line at the
// start; precise timing reaching the worker.

#include <cstdlib>

#include "command_line_fixture.h"
#include "thread_sleeps.h"
#include "worker.h"

namespace {

// A CAN frame as the adapter receives it: the four identifier bytes of the
// frame command, then the data.
using TOnWire = std::vector<uint8_t>;

TOnWire OnWire(uint32_t canId, bool extended, const std::vector<uint8_t>& data) {
  uint8_t id[4];
  EncodeCanId(extended ? (canId | 0x80000000u) : canId, id);
  TOnWire frame(id, id + 4);
  frame.insert(frame.end(), data.begin(), data.end());
  return frame;
}

std::vector<TOnWire> FramesOnWire(const std::vector<TRecordedFrame>& frames) {
  std::vector<TOnWire> wire;
  for (const TRecordedFrame& f : frames)
    if (f.Bytes.size() >= 6 && f.Bytes[0] == kCanFrameCode) wire.emplace_back(f.Bytes.begin() + 2, f.Bytes.end());
  return wire;
}

std::vector<uint8_t> HexBytes(const std::string& digits) {
  std::vector<uint8_t> bytes;
  for (std::size_t i = 0; i + 1 < digits.size(); i += 2)
    bytes.push_back(static_cast<uint8_t>(std::stoul(digits.substr(i, 2), nullptr, 16)));
  return bytes;
}

// Each line of text that matches `line`, as a frame.
template <typename TFrameOf>
std::vector<TOnWire> FramesOf(const std::string& text, const std::regex& line, TFrameOf frameOf) {
  std::vector<TOnWire> frames;
  std::istringstream in(text);
  std::smatch m;
  for (std::string l; std::getline(in, l);)
    if (std::regex_match(l, m, line)) frames.push_back(frameOf(m));
  return frames;
}

// The frames of an ASC file as log2asc writes it:
// "   0.100000 1  12345678x       Rx   d 4 DE AD BE EF".
std::vector<TOnWire> FramesOfAsc(const std::string& text) {
  static const std::regex line(R"(^\s*\d+\.\d+ 1\s+([0-9A-Fa-f]+)(x?)\s+[RT]x\s+d (\d)((?: [0-9A-Fa-f]{2})*)\s*$)");
  return FramesOf(text, line, [](const std::smatch& m) {
    std::string digits = m[4];
    digits.erase(std::remove(digits.begin(), digits.end(), ' '), digits.end());
    EXPECT_EQ(digits.size(), 2 * std::stoul(m[3])) << m[0];
    return OnWire(static_cast<uint32_t>(std::stoul(m[1], nullptr, 16)), m[2] == "x", HexBytes(digits));
  });
}

// The frames of a candump log as asc2log writes it: "(1.000000) can0 123#112233 T".
std::vector<TOnWire> FramesOfCandump(const std::string& text) {
  static const std::regex line(R"(^\(\d+\.\d{6}\) \S+ ([0-9A-F]{3}|[0-9A-F]{8})#((?:[0-9A-F]{2})*)(?: [RT])?$)");
  return FramesOf(text, line, [](const std::smatch& m) {
    return OnWire(static_cast<uint32_t>(std::stoul(m[1], nullptr, 16)), m[1].length() == 8, HexBytes(m[2]));
  });
}

// A can-utils program, found on the PATH as a shell would.
std::string Witness(const std::string& name) {
  const char* path = std::getenv("PATH");
  std::istringstream folders(path ? path : "/usr/bin:/bin");
  for (std::string folder; std::getline(folders, folder, ':');)
    if (!folder.empty() && ::access((fs::path(folder) / name).c_str(), X_OK) == 0) return fs::path(folder) / name;
  return "";
}

double WallSeconds() {
  timespec t{};
  clock_gettime(CLOCK_REALTIME, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

class CommandLineFormats : public CommandLine {
 protected:
  // A run that logs its CAN frames in `format` and nothing else; the one
  // log file it leaves.
  fs::path RunWithCanLog(const std::string& format) {
    StartEmulator();
    before_ = WallSeconds();
    TChild child(Options(Args({"--seconds", "1.5", "--can-log", "--log-format", format})));
    EXPECT_EQ(child.Wait(kEnd), 0) << child.Stderr();
    after_ = WallSeconds();
    std::vector<fs::path> files;
    for (const auto& e : fs::directory_iterator(Logs())) files.push_back(e.path());
    EXPECT_EQ(files.size(), 1u) << "the CAN log alone: no adapter log was asked for";
    return files.empty() ? fs::path() : files[0];
  }
  // Runs a converter of can-utils on the log; what it wrote.
  std::string Convert(const std::string& tool, const fs::path& log, std::vector<std::string> extra = {}) {
    const std::string program = Witness(tool);
    EXPECT_FALSE(program.empty()) << tool << " is missing: scripts/install-deps installs can-utils";
    if (program.empty()) return "";
    const fs::path out = dir.Path() / ("converted-by-" + tool);
    std::vector<std::string> argv = {program, "-I", log.string(), "-O", out.string()};
    argv.insert(argv.end(), extra.begin(), extra.end());
    TChild converter(Options(argv));
    EXPECT_EQ(converter.Wait(kEnd), 0) << converter.Stderr();
    return ReadBytes(out);
  }
  void ExpectTheWire(const std::vector<TOnWire>& logged) {
    const std::vector<TOnWire> wire = FramesOnWire(emulator->Frames());
    EXPECT_GE(wire.size(), 30u) << "1.5 s of a 20 ms and a 50 ms frame";
    EXPECT_EQ(logged, wire) << "the log's frames are those on the wire, in order";
  }

  double before_ = 0, after_ = 0;
};

TEST_F(CommandLineFormats, Log2ascReadsTheCandumpLogAndFindsEveryFrameOnTheWire) {
  const fs::path log = RunWithCanLog("candump");
  ASSERT_TRUE(log.filename().string().ends_with(".candump.log")) << log;
  // Our own look first: the form, the port's word, wall-clock times in
  // order within the run.
  const std::string text = ReadBytes(log);
  static const std::regex line(R"(^\((\d+\.\d{6})\) adapter ([0-9A-F]{3}|[0-9A-F]{8})#((?:[0-9A-F]{2})*)$)");
  std::istringstream in(text);
  double last = 0;
  std::size_t lines = 0;
  std::smatch m;
  for (std::string l; std::getline(in, l); ++lines) {
    ASSERT_TRUE(std::regex_match(l, m, line)) << l;
    const double at = std::stod(m[1]);
    EXPECT_GE(at, last);
    EXPECT_GE(at, before_);
    EXPECT_LE(at, after_);
    last = at;
  }
  ASSERT_GT(lines, 0u);
  ExpectTheWire(FramesOfAsc(Convert("log2asc", log, {"adapter"})));
}

TEST_F(CommandLineFormats, Asc2logReadsTheAscLogAndFindsEveryFrameOnTheWire) {
  const fs::path log = RunWithCanLog("asc");
  ASSERT_EQ(log.extension(), ".asc");
  const std::string text = ReadBytes(log);
  EXPECT_EQ(text.rfind("date ", 0), 0u) << text.substr(0, 200);
  EXPECT_TRUE(Contains(text, "\r\nbase hex  timestamps absolute\r\n"));
  EXPECT_EQ(text.substr(text.size() - 18), "End TriggerBlock\r\n");
  // The seconds count from the beginning of the log, in order, within the run.
  const std::vector<TOnWire> ours = FramesOfAsc(text);
  static const std::regex seconds(R"(^\s*(\d+\.\d{6}) 1 )");
  std::istringstream in(text);
  double last = 0;
  std::smatch m;
  for (std::string l; std::getline(in, l);)
    if (std::regex_search(l, m, seconds)) {
      EXPECT_GE(std::stod(m[1]), last) << l;
      last = std::stod(m[1]);
    }
  EXPECT_LE(last, after_ - before_);
  ExpectTheWire(FramesOfCandump(Convert("asc2log", log)));
  EXPECT_EQ(ours, FramesOnWire(emulator->Frames()));
}

// The example template: 123h with three bytes (72 bits) every 21 ms and
// 29-bit 12345h with four (102 bits; worst case 82 and 113) every 51 ms at
// 500000 bit/s: 1.09 % and 1.22 %.
TEST_F(CommandLineFormats, TheBusLoadOfTheEnabledFramesIsToldAtTheStart) {
  StartEmulator();
  TChild child(Options(Args({"--seconds", "0.5"})));
  ASSERT_EQ(child.Wait(kEnd), 0) << child.Stderr();
  EXPECT_EQ(child.Stderr().find("bus load 1.1 % (worst case 1.2 %) at 500000 bit/s\n"), 0u) << child.Stderr();

  // More than the bus carries: a warning, and the run goes ahead.
  StartCase();
  WriteBytes(TemplateFile(), "Busy\r\n15625\r\n4\r\n2\r\n238\r\n393\r\n100\r\n100\r\n"
                             "1 0001 00000123 11 22 33 44 55 66 77 88\r\n1 0000 00000124 11\r\n");
  TChild busy(Options(Args({"--seconds", "0.5"})));
  ASSERT_EQ(busy.Wait(kEnd), 0) << busy.Stderr();
  EXPECT_TRUE(Contains(busy.Stderr(),
                       "at 15625 bit/s; 1 frame of period 0 takes whatever the link leaves\n" + kName +
                           ": warning: the frames need "))
      << busy.Stderr();
  EXPECT_TRUE(Contains(busy.Stderr(), " of the bus, more than it carries: they will go out late\n"));
  EXPECT_GT(ReceivedWithId(emulator->Frames(), 0x123), 0u);
}

// One frame a minute away: while nothing is due, the worker of a run with
// precise timing never gives up its CPU; the waiting one sleeps at least
// every 20 ms (fewer times on a busy machine, whose wake-ups come late).
TEST_F(CommandLineFormats, PreciseTimingReachesTheWorker) {
  for (const bool precise : {false, true}) {
    SCOPED_TRACE(precise ? "--precise-timing" : "waiting");
    StartCase();
    WriteBytes(TemplateFile(), "Idle\r\n500000\r\n4\r\n2\r\n238\r\n393\r\n100\r\n100\r\n1 FFFF 00000123 11\r\n");
    std::vector<std::string> extra;
    if (precise) extra.push_back("--precise-timing");
    TChild child(Options(Args(extra)));
    ASSERT_TRUE(child.AwaitOutput(true, " Exchange\n", kEnd)) << child.Stderr();
    const std::set<pid_t> workers = ThreadsNamed(child.Pid(), kWorkerThreadName);
    ASSERT_EQ(workers.size(), 1u);
    const std::optional<uint64_t> sleeps = SleepsOver(child.Pid(), *workers.begin(), std::chrono::seconds(1));
    ASSERT_TRUE(sleeps);
    if (precise) {
      EXPECT_LE(*sleeps, 5u);
    } else {
      EXPECT_GE(*sleeps, 10u);
    }
    child.Signal(SIGTERM);
    EXPECT_EQ(child.Wait(kEnd), 0) << child.Stderr();
  }
}

}  // namespace
