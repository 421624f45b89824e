// The program run without a window, as a test bench or a script runs it:
// the real program file against the adapter emulator on a pseudo-terminal.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <pty.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "adapter_emulator.h"
#include "child_process.h"
#include "command_exchange.h"
#include "file_test_helpers.h"
#include "files_folder.h"
#include "sequence_check.h"
#include "taken_log_names.h"
#include "test_dir.h"

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

const std::string kProgram = PELLARIN_PROGRAM;
const fs::path kSourceDir = PELLARIN_SOURCE_DIR;

// Generous: a run under the sanitizers on a busy machine.
constexpr auto kEnd = 60s;

using TCodes = std::vector<uint8_t>;
const TCodes kOstrikBringUp{0x52, 0x55, 0x53, 0x52};
const TCodes kOstrikShutDown{0x55, 0x53, 0x52};
const TCodes kVarnelBringUp{0x59, 0x5F, 0x52, 0x90, 0x91, 0x55, 0x53, 0x92, 0x93, 0x52, 0x90, 0x91};
const TCodes kVarnelShutDown{0x55, 0x53, 0x92, 0x93, 0x52, 0x90, 0x91};

// Two frames that go out (an 11-bit and a 29-bit one) and one that stays off.
const std::string kTemplate =
    "Bench partners\r\n500000\r\n4\r\n2\r\n238\r\n393\r\n100\r\n100\r\n"
    "1 0014 00000123 11 22 33\r\n"
    "\r\n"
    "1 0032 80012345 DE AD BE EF\r\n"
    "0 0005 000007FF 01\r\n";

struct TRow {
  std::string Frame, Id, Period, Enabled;
  uint32_t Sent = 0;
};

// The table on standard output, after checking its header.
std::vector<TRow> TableOf(const std::string& out) {
  std::istringstream in(out);
  std::string line;
  std::getline(in, line);
  EXPECT_EQ(line, "frame\tid\tperiod_ms\tenabled\tsent");
  std::vector<TRow> rows;
  while (std::getline(in, line)) {
    std::istringstream fields(line);
    TRow row;
    fields >> row.Frame >> row.Id >> row.Period >> row.Enabled >> row.Sent;
    rows.push_back(row);
  }
  return rows;
}

TCodes CodesOf(const std::vector<TRecordedFrame>& frames) {
  TCodes codes;
  for (const TRecordedFrame& f : frames) codes.push_back(f.Bytes.at(0));
  return codes;
}

// A CAN frame as the adapter received it: when, and its data bytes.
struct TWireFrame {
  int64_t Nanos = 0;
  std::vector<uint8_t> Data;
};
using TWire = std::vector<TWireFrame>;

// The CAN frames with this identifier among the frames from index `from` on.
TWire WireOf(const std::vector<TRecordedFrame>& frames, uint32_t canId, std::size_t from = 0) {
  uint8_t id[4];
  EncodeCanId(canId, id);
  TWire wire;
  for (std::size_t i = from; i < frames.size(); ++i) {
    const std::vector<uint8_t>& b = frames[i].Bytes;
    if (b.size() >= 6 && b[0] == kCanFrameCode && std::equal(id, id + 4, b.begin() + 2))
      wire.push_back({frames[i].Nanos, std::vector<uint8_t>(b.begin() + 6, b.end())});
  }
  return wire;
}

uint32_t ReceivedWithId(const std::vector<TRecordedFrame>& frames, uint32_t canId) {
  return static_cast<uint32_t>(WireOf(frames, canId).size());
}

std::vector<fs::path> LogFilesIn(const fs::path& folder) {
  std::vector<fs::path> files;
  for (const auto& e : fs::directory_iterator(folder))
    if (e.path().extension() == ".log") files.push_back(e.path());
  return files;
}

// The status lines on standard error, without their seconds; the seconds
// themselves must be there, to the millisecond.
std::vector<std::string> StatusLinesOf(const std::string& err) {
  static const std::regex stamped(R"(^\d+\.\d{3} (.*)$)");
  std::vector<std::string> lines;
  std::istringstream in(err);
  std::string line;
  std::smatch match;
  while (std::getline(in, line))
    if (std::regex_match(line, match, stamped)) lines.push_back(match[1]);
  return lines;
}

bool Contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

class CommandLine : public ::testing::Test {
 protected:
  void SetUp() override {
    WriteBytes(TemplateFile(), kTemplate);
    fs::create_directory(Logs());
  }
  void TearDown() override {
    if (emulator) emulator->HangUp();
  }

  // The emulator behind a link of this test's own: a vanished device's
  // number soon goes to another pseudo-terminal.
  void StartEmulator(TEmulatorOptions options = {}) {
    emulator = std::make_unique<TAdapterEmulator>(options);
    ASSERT_TRUE(emulator->Start());
    fs::create_symlink(emulator->SlavePath(), Port());
  }

  // For each case of a table: a new emulator behind the port, an empty
  // log folder.
  void StartCase(TEmulatorOptions options = {}) {
    if (emulator) {
      emulator->HangUp();
      fs::remove(Port());
    }
    fs::remove_all(Logs());
    fs::create_directory(Logs());
    StartEmulator(options);
  }

  std::string Port() const { return (dir.Path() / "adapter").string(); }
  fs::path TemplateFile() const { return dir.Path() / "bench.ini"; }
  fs::path Logs() const { return dir.Path() / "logs"; }

  std::vector<std::string> Args(std::vector<std::string> extra) const {
    std::vector<std::string> args = {kProgram,   "--headless", "--port",  Port(), "--template",
                                     TemplateFile().string(), "--log-dir", Logs().string()};
    args.insert(args.end(), extra.begin(), extra.end());
    return args;
  }

  // No sanitizer or display settings of the test's reach the program.
  static TChildOptions Options(std::vector<std::string> argv) {
    TChildOptions o;
    o.Argv = std::move(argv);
    o.Env = {{"DISPLAY", std::nullopt}, {"WAYLAND_DISPLAY", std::nullopt}, {"QT_QPA_PLATFORM", std::nullopt}};
    return o;
  }

  // The end of a run that went well: the adapter shut down last, the log
  // file written, the table whole.
  void ExpectAWellEndedRun(const std::string& out) const {
    const TCodes codes = CodesOf(emulator->Frames());
    ASSERT_GE(codes.size(), 3u);
    EXPECT_EQ(TCodes(codes.end() - 3, codes.end()), kOstrikShutDown);
    const std::vector<fs::path> logs = LogFilesIn(Logs());
    ASSERT_EQ(logs.size(), 1u);
    EXPECT_TRUE(Contains(ReadBytes(logs[0]), ": Close " + Port() + "\r\n"));
    if (!out.empty()) {
      EXPECT_EQ(TableOf(out).size(), 3u);
    }
  }

  void WaitForCanFrames(std::size_t count) const {
    ASSERT_TRUE(WaitUntilFrames([&](const std::vector<TRecordedFrame>& f) {
      const TCodes codes = CodesOf(f);
      return std::count(codes.begin(), codes.end(), kCanFrameCode) >= static_cast<long>(count);
    }));
  }
  // One writer of a named pipe, as `echo ... > fifo` is: it opens the
  // pipe once the program has opened it for reading, writes, and goes.
  static void WriteIntoPipe(const fs::path& fifo, const std::string& text) {
    int writer = -1;
    const auto end = std::chrono::steady_clock::now() + kEnd;
    while ((writer = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC)) < 0 &&
           std::chrono::steady_clock::now() < end)
      std::this_thread::sleep_for(5ms);
    ASSERT_GE(writer, 0) << "the program never opened the pipe";
    ::fcntl(writer, F_SETFL, 0);
    EXPECT_EQ(::write(writer, text.data(), text.size()), static_cast<ssize_t>(text.size()));
    ::close(writer);
  }

  // Waits until the frames with this identifier from index `from` on
  // satisfy pred.
  bool WaitForWire(std::size_t from, uint32_t canId, const std::function<bool(const TWire&)>& pred) const {
    return WaitUntilFrames([&](const std::vector<TRecordedFrame>& f) { return pred(WireOf(f, canId, from)); });
  }
  template <typename TPred>
  bool WaitUntilFrames(TPred pred) const {
    const auto end = std::chrono::steady_clock::now() + kEnd;
    while (!pred(emulator->Frames())) {
      if (std::chrono::steady_clock::now() > end) return false;
      std::this_thread::sleep_for(5ms);
    }
    return true;
  }

  TTestDir dir;
  std::unique_ptr<TAdapterEmulator> emulator;
};

// ---------------------------------------------------------------------------

struct TKindCase {
  const char* Name;
  TAdapterKind Kind;
  const char* Initialization;
  TCodes BringUp, ShutDown;
};

void PrintTo(const TKindCase& c, std::ostream* out) { *out << c.Name; }

class CommandLineKinds : public CommandLine, public ::testing::WithParamInterface<TKindCase> {};

TEST_P(CommandLineKinds, ARunOfAFewSecondsSendsTheFramesAndShutsTheAdapterDown) {
  const TKindCase& k = GetParam();
  StartEmulator({.Kind = k.Kind});
  const std::string kind = k.Kind == TAdapterKind::Varnel ? "varnel" : "ostrik";
  TChild child(Options(Args({"--kind", kind, "--seconds", "2", "--adapter-log", "--can-log"})));
  ASSERT_EQ(child.Wait(kEnd), 0) << child.Stderr();

  const std::vector<TRecordedFrame> frames = emulator->Frames();
  const TCodes codes = CodesOf(frames);
  ASSERT_GT(codes.size(), k.BringUp.size() + k.ShutDown.size());
  EXPECT_EQ(TCodes(codes.begin(), codes.begin() + static_cast<long>(k.BringUp.size())), k.BringUp);
  EXPECT_EQ(TCodes(codes.end() - static_cast<long>(k.ShutDown.size()), codes.end()), k.ShutDown);
  EXPECT_TRUE(emulator->SequenceProblems().empty()) << ::testing::PrintToString(emulator->SequenceProblems());

  const std::vector<TRow> rows = TableOf(child.Stdout());
  ASSERT_EQ(rows.size(), 3u);
  const std::vector<std::vector<std::string>> fixed = {
      {"0", "00000123", "20", "1"}, {"1", "80012345", "50", "1"}, {"2", "000007FF", "5", "0"}};
  const uint32_t ids[] = {0x123, 0x80012345, 0x7FF};
  for (std::size_t i = 0; i < rows.size(); ++i) {
    EXPECT_EQ((std::vector<std::string>{rows[i].Frame, rows[i].Id, rows[i].Period, rows[i].Enabled}), fixed[i]);
    EXPECT_EQ(rows[i].Sent, ReceivedWithId(frames, ids[i])) << "frame " << i;
  }
  EXPECT_GT(rows[0].Sent, 20u);
  EXPECT_EQ(rows[2].Sent, 0u);

  const std::vector<std::string> status = StatusLinesOf(child.Stderr());
  const std::vector<std::string> steps = {"OPEN " + Port(), k.Initialization, "Exchange", "Idle"};
  // Each status seen is a step of the run, in the run's order.
  auto step = steps.begin();
  for (const std::string& s : status) {
    step = std::find(step, steps.end(), s);
    ASSERT_NE(step, steps.end()) << "status " << s << " out of the run's order:\n" << child.Stderr();
  }
  EXPECT_NE(std::find(status.begin(), status.end(), "Exchange"), status.end()) << child.Stderr();
  EXPECT_EQ(status.back(), "Idle");
  EXPECT_FALSE(Contains(child.Stderr(), "frames/s")) << "no progress line into a file";

  const std::vector<fs::path> logs = LogFilesIn(Logs());
  ASSERT_EQ(logs.size(), 1u);
  const std::string log = ReadBytes(logs[0]);
  EXPECT_TRUE(Contains(log, ": Open " + Port() + " Baud=833333(833333) RTO=1000\r\n")) << log.substr(0, 200);
  EXPECT_TRUE(Contains(log, ": TxD(CAN29): 00012345: DE AD BE EF \r\n"));
  EXPECT_TRUE(log.size() > 2 && log.substr(log.rfind(": ", log.size() - 3)) == ": Close " + Port() + "\r\n");
}

INSTANTIATE_TEST_SUITE_P(Kinds, CommandLineKinds,
                         ::testing::Values(TKindCase{"Ostrik", TAdapterKind::Ostrik, "Ostrik initialization",
                                                     kOstrikBringUp, kOstrikShutDown},
                                           TKindCase{"Varnel", TAdapterKind::Varnel, "Varnel initialization",
                                                     kVarnelBringUp, kVarnelShutDown}),
                         [](const auto& info) { return info.param.Name; });

TEST_F(CommandLine, CtrlCDuringExchangeShutsTheAdapterDownAndEndsWell) {
  StartEmulator();
  TChild child(Options(Args({})));
  WaitForCanFrames(5);
  child.Signal(SIGINT);
  ASSERT_EQ(child.Wait(kEnd), 0) << child.Stderr();
  const TCodes codes = CodesOf(emulator->Frames());
  EXPECT_EQ(TCodes(codes.end() - 3, codes.end()), kOstrikShutDown);
  const std::vector<TRow> rows = TableOf(child.Stdout());
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_EQ(rows[0].Sent + rows[1].Sent, static_cast<uint32_t>(std::count(codes.begin(), codes.end(), kCanFrameCode)));
  EXPECT_TRUE(LogFilesIn(Logs()).empty()) << "no log switch, no log file";
}

TEST_F(CommandLine, TermEndsTheRunAsCtrlCDoes) {
  StartEmulator();
  TChild child(Options(Args({})));
  WaitForCanFrames(2);
  child.Signal(SIGTERM);
  ASSERT_EQ(child.Wait(kEnd), 0) << child.Stderr();
  const TCodes codes = CodesOf(emulator->Frames());
  EXPECT_EQ(TCodes(codes.end() - 3, codes.end()), kOstrikShutDown);
}

TEST_F(CommandLine, ASecondCtrlCWhileItWindsDownEndsItAtOnce) {
  // Every 55h goes unanswered, so the shut-down spends 600 ms on it first.
  StartEmulator({.NeverEcho = {0x55}});
  TChild child(Options(Args({"--adapter-log"})));
  WaitForCanFrames(2);
  child.Signal(SIGINT);
  std::this_thread::sleep_for(100ms);
  child.Signal(SIGINT);
  EXPECT_EQ(child.Wait(kEnd), 130);
  EXPECT_TRUE(Contains(child.Stderr(), "pellarin: ended at once"));
}

TEST_F(CommandLine, ARunThatNeverReachesExchangeEndsWithItsLastError) {
  const struct {
    const char* name;
    bool adapter;
    std::string error;
  } cases[] = {
      {"no such port", false, "-/No such file or directory"},
      {"silent adapter", true, "TxD error/-"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.adapter) StartEmulator({.Silent = true});
    TChild child(Options(Args({"--seconds", "1"})));
    EXPECT_EQ(child.Wait(kEnd), 1);
    EXPECT_TRUE(Contains(child.Stderr(), "pellarin: the run never reached Exchange; last error: " + c.error + "\n"))
        << child.Stderr();
    const std::vector<TRow> rows = TableOf(child.Stdout());
    ASSERT_EQ(rows.size(), 3u);
    for (const TRow& row : rows) EXPECT_EQ(row.Sent, 0u);
  }
}

TEST_F(CommandLine, UsageErrorsAndRefusedTemplatesSendNothing) {
  StartEmulator();
  const fs::path bad = dir.Path() / "bad.ini";
  WriteBytes(bad, "Bad\r\n500000\r\n4\r\n2\r\n238\r\n393\r\n100\r\n100\r\n1 10 0 00000123 11\r\n");
  // A bit rate the adapter cannot take would never reach it, and the run
  // would go on at whatever rate the adapter had.
  const fs::path fast = dir.Path() / "fast.ini";
  WriteBytes(fast, "Fast\r\n2000000\r\n4\r\n2\r\n238\r\n393\r\n100\r\n100\r\n1 0014 00000123 11\r\n");
  const std::string program = kProgram;
  const struct {
    std::vector<std::string> args;
    std::string message;
  } cases[] = {
      {{program, "--headless", "--port", Port()}, "pellarin: --template is missing\n"},
      {{program, "--headless", "--port", Port(), "--template", TemplateFile().string(), "--speed", "1"},
       "pellarin: unknown option '--speed'\n"},
      {{program, "--headless", "--port", Port(), "--template", TemplateFile().string(), "--kind", "other"},
       "pellarin: 'other' is not a valid value for --kind: the kind is ostrik or varnel\n"},
      {{program, "--port", Port()}, "pellarin: --port is for runs without a window: add --headless"},
      {{program, "--headless", "--port", Port(), "--template", bad.string()},
       "pellarin: Template " + bad.string() +
           ", line 8: the period \"10 0\" is not a hexadecimal number; no frames were loaded.\n"},
      {{program, "--headless", "--port", Port(), "--template", fast.string()},
       "pellarin: Template " + fast.string() +
           ", line 1: the CAN bit rate 2000000 b/s is outside what the adapter takes, 15625 to 1000000 b/s.\n"},
      {{program, "--headless", "--port", Port(), "--template", (dir.Path() / "none.ini").string()},
       "pellarin: Template " + (dir.Path() / "none.ini").string() + ": there is no such file.\n"},
      {{program, "--headless", "--port", Port(), "--template", dir.Path().string()},
       "pellarin: Template " + dir.Path().string() + ": this is a folder, not a template file.\n"},
      {{program, "--headless", "--port", Port(), "--template", TemplateFile().string(), "--log-dir",
        (dir.Path() / "nowhere").string()},
       "pellarin: the log folder " + (dir.Path() / "nowhere").string() + " does not exist\n"},
      {{program, "--headless", "--port", Port(), "--template", TemplateFile().string(), "--control",
        (dir.Path() / "none").string()},
       "pellarin: the control file " + (dir.Path() / "none").string() +
           " cannot be opened: No such file or directory\n"},
  };
  for (const auto& c : cases) {
    TChild child(Options(c.args));
    EXPECT_EQ(child.Wait(kEnd), 2) << c.message;
    EXPECT_TRUE(Contains(child.Stderr(), c.message)) << child.Stderr();
    EXPECT_EQ(child.Stdout(), "");
  }
  EXPECT_EQ(emulator->FrameCount(), 0u) << "something was sent";
}

// A rate that 1000000 does not divide evenly runs, at the next rate the
// adapter takes, and the operator is told so before the run starts.
TEST_F(CommandLine, ABitRateTheAdapterRoundsRunsWithANoteOfTheRateItRunsAt) {
  StartEmulator();
  WriteBytes(TemplateFile(), "Odd\r\n300000\r\n4\r\n2\r\n238\r\n393\r\n100\r\n100\r\n1 0014 00000123 11\r\n");
  TChild child(Options(Args({"--seconds", "1"})));
  ASSERT_EQ(child.Wait(kEnd), 0) << child.Stderr();
  const std::string note =
      "pellarin: note: the CAN bit rate 300000 b/s runs at 333333 b/s, the next rate above it that the adapter "
      "takes (1000000 / 3).\n";
  EXPECT_EQ(child.Stderr().find(note), 0u) << child.Stderr();
  const std::vector<TRecordedFrame> frames = emulator->Frames();
  ASSERT_FALSE(frames.empty());
  const auto timing = std::find_if(frames.begin(), frames.end(), [](const TRecordedFrame& f) { return f.Bytes[0] == 0x55; });
  ASSERT_NE(timing, frames.end());
  EXPECT_EQ(timing->Bytes.at(2) & 0x3F, 2) << "prescaler field: 1000000 / 3";
}

// A bench script with two adapters: two runs into one folder that end
// within the same second, where other runs' logs hold that second's names
// already.  Each run keeps a whole log of its own and nothing is replaced.
TEST_F(CommandLine, TwoRunsIntoOneFolderWithinOneSecondEachKeepTheirWholeLog) {
  const TTakenLogNames taken(Logs());
  std::vector<std::unique_ptr<TAdapterEmulator>> adapters;
  std::vector<std::unique_ptr<TChild>> runs;
  for (int i = 0; i < 2; ++i) {
    adapters.push_back(std::make_unique<TAdapterEmulator>(TEmulatorOptions{}));
    ASSERT_TRUE(adapters.back()->Start());
    std::vector<std::string> args = Args({"--seconds", "1", "--can-log"});
    args[3] = adapters.back()->SlavePath();  // --port
    runs.push_back(std::make_unique<TChild>(Options(args)));
  }
  std::vector<std::string> wantEnds;
  for (std::size_t i = 0; i < runs.size(); ++i) {
    EXPECT_EQ(runs[i]->Wait(kEnd), 0) << runs[i]->Stderr();
    wantEnds.push_back(": Close " + adapters[i]->SlavePath() + "\r\n");
  }
  EXPECT_TRUE(taken.Changed().empty()) << ::testing::PrintToString(taken.Changed());
  const std::vector<fs::path> logs = taken.NewFiles();
  ASSERT_EQ(logs.size(), 2u);
  std::vector<std::string> ends;
  for (const fs::path& log : logs) {
    const std::string text = ReadBytes(log);
    EXPECT_EQ(text.find(": Open "), 10u) << log;
    EXPECT_TRUE(Contains(text, ": TxD(CAN29): 00012345: DE AD BE EF \r\n")) << log;
    ends.push_back(text.substr(text.rfind(": ", text.size() - 3)));
  }
  std::sort(ends.begin(), ends.end());
  std::sort(wantEnds.begin(), wantEnds.end());
  EXPECT_EQ(ends, wantEnds) << "each run's log, whole to its last line";
  for (auto& adapter : adapters) adapter->HangUp();
}

TEST_F(CommandLine, HelpSaysHowToReachTheVirtualAdapter) {
  TChild child(Options({kProgram, "--help"}));
  ASSERT_EQ(child.Wait(kEnd), 0);
  EXPECT_TRUE(Contains(child.Stdout(), "--port \"Virtual adapter\""));
  EXPECT_TRUE(Contains(child.Stdout(), "--control FILE"));
  EXPECT_EQ(child.Stderr(), "");
}

TEST_F(CommandLine, OnATerminalALineShowsTheFramesSentAndTheRate) {
  StartEmulator();
  int master = -1, slave = -1;
  ASSERT_EQ(openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
  TChildOptions options = Options(Args({"--seconds", "2.5"}));
  options.StderrFd = slave;
  TChild child(options);
  ::close(slave);
  std::string seen;
  char buffer[4096];
  for (ssize_t n; (n = ::read(master, buffer, sizeof buffer)) > 0;) seen.append(buffer, static_cast<std::size_t>(n));
  ::close(master);
  ASSERT_EQ(child.Wait(kEnd), 0);
  static const std::regex progress("\r\033\\[Ksent [0-9]+ frames, [0-9]+ frames/s");
  EXPECT_TRUE(std::regex_search(seen, progress)) << seen;
  EXPECT_TRUE(Contains(seen, "Exchange"));
}

// ---------------------------------------------------------------------------
// Hang-ups, signals, readers that go away and closed descriptors: none may
// cost the adapter's shut-down, the log or the table.

TEST_F(CommandLine, ATerminalThatHangsUpEndsTheRunAsStopDoes) {
  StartEmulator();
  int master = -1, slave = -1;
  ASSERT_EQ(openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
  ::fcntl(master, F_SETFD, FD_CLOEXEC);
  TChildOptions options = Options(Args({"--adapter-log"}));
  options.StdinFd = slave;
  options.StderrFd = slave;
  options.OwnSession = true;
  TChild child(options);
  ::close(slave);
  WaitForCanFrames(5);
  ::close(master);  // ssh drops: the kernel hangs the terminal up
  ASSERT_EQ(child.Wait(kEnd), 0) << child.Stdout();
  ExpectAWellEndedRun(child.Stdout());
}

TEST_F(CommandLine, AReaderThatGoesAwayEndsNothing) {
  const struct {
    const char* name;
    bool tableIntoThePipe;
    int status;
  } cases[] = {
      {"2>&1 | head -1 > sent.tsv", false, 0},
      {"2>&1 | head -1", true, 3},  // the table is lost, and the status says so
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    StartCase();
    int pipeFds[2];
    ASSERT_EQ(::pipe2(pipeFds, O_CLOEXEC), 0);
    TChildOptions options = Options(Args({"--adapter-log"}));
    options.StderrFd = pipeFds[1];
    if (c.tableIntoThePipe) options.StdoutFd = pipeFds[1];
    TChild child(options);
    ::close(pipeFds[1]);
    std::string first;
    for (char ch = 0; first.find('\n') == std::string::npos && ::read(pipeFds[0], &ch, 1) == 1;) first += ch;
    ::close(pipeFds[0]);
    EXPECT_EQ(StatusLinesOf(first).size(), 1u) << first;
    WaitForCanFrames(5);
    child.Signal(SIGTERM);  // the status lines from here on find no reader
    ASSERT_EQ(child.Wait(kEnd), c.status);
    ExpectAWellEndedRun(c.tableIntoThePipe ? "" : child.Stdout());
  }
}

TEST_F(CommandLine, ASignalIgnoredAtTheStartStaysIgnored) {
  for (const int ignored : {SIGHUP, SIGINT}) {  // nohup; a background job of a script
    SCOPED_TRACE(strsignal(ignored));
    StartCase();
    TChildOptions options = Options(Args({}));
    options.IgnoredSignals = {ignored};
    TChild child(options);
    WaitForCanFrames(3);
    child.Signal(ignored);
    const std::size_t before = emulator->FrameCount();
    ASSERT_TRUE(emulator->WaitForFrames(before + 20, kEnd));
    ASSERT_TRUE(child.Running()) << "the run ended on a signal it was to ignore";
    child.Signal(SIGTERM);
    EXPECT_EQ(child.Wait(kEnd), 0) << child.Stderr();
    EXPECT_FALSE(Contains(child.Stderr(), "ended at once"));
  }
}

TEST_F(CommandLine, OnlyARepeatedCtrlCOrTermEndsItAtOnce) {
  const struct {
    const char* name;
    bool afterTheSeconds;  // the signals come once the seconds have run out
    std::vector<int> signals;
  } cases[] = {
      // A terminal that hangs up: the shell passes SIGHUP on, then the
      // kernel sends it to the foreground group.
      {"hang-up twice", false, {SIGHUP, SIGHUP}},
      {"hang-up, then Ctrl+C", false, {SIGHUP, SIGINT}},
      {"Ctrl+C once the seconds are up", true, {SIGINT}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Every 55h goes unanswered, so the shut-down spends 600 ms on it first.
    StartCase({.NeverEcho = {0x55}});
    TChild child(Options(Args(c.afterTheSeconds ? std::vector<std::string>{"--adapter-log", "--seconds", "1"}
                                                : std::vector<std::string>{"--adapter-log"})));
    WaitForCanFrames(2);
    if (c.afterTheSeconds) {
      // The shut-down has begun: a 55h after the CAN frames.
      ASSERT_TRUE(WaitUntilFrames([](const std::vector<TRecordedFrame>& f) {
        const TCodes codes = CodesOf(f);
        return !codes.empty() && codes.back() == 0x55 &&
               std::find(codes.begin(), codes.end(), kCanFrameCode) != codes.end();
      }));
    }
    for (const int signal : c.signals) {
      child.Signal(signal);
      std::this_thread::sleep_for(20ms);  // taken one by one, not merged into one
    }
    ASSERT_EQ(child.Wait(kEnd), 0) << child.Stderr();
    EXPECT_FALSE(Contains(child.Stderr(), "ended at once"));
    ExpectAWellEndedRun(child.Stdout());
  }
}

TEST_F(CommandLine, ClosedStandardDescriptorsGetNothingIntoTheAdapter) {
  // With 1 and 2 closed, the wake-up descriptor would take 1 and the port 2.
  const std::vector<std::vector<int>> closed = {{STDERR_FILENO}, {STDOUT_FILENO, STDERR_FILENO}};
  for (const std::vector<int>& fds : closed) {
    SCOPED_TRACE(::testing::PrintToString(fds));
    StartCase();
    TChildOptions options = Options(Args({}));
    options.ClosedFds = fds;
    TChild child(options);
    WaitForCanFrames(5);
    child.Signal(SIGTERM);
    ASSERT_EQ(child.Wait(kEnd), 0);
    const TCodes codes = CodesOf(emulator->Frames());
    const TCodes commands = {0x52, 0x55, 0x53, kCanFrameCode};
    for (const uint8_t code : codes)
      EXPECT_NE(std::find(commands.begin(), commands.end(), code), commands.end()) << "code " << int{code};
    EXPECT_TRUE(emulator->SequenceProblems().empty()) << ::testing::PrintToString(emulator->SequenceProblems());
    EXPECT_EQ(TCodes(codes.end() - 3, codes.end()), kOstrikShutDown);
  }
}

// ---------------------------------------------------------------------------
// Exit status 3: the run reached Exchange, but something was lost.

TEST_F(CommandLine, ALossAfterExchangeEndsWithStatus3AndSaysWhat) {
  const std::string logs = Logs().string() + "/";
  const struct {
    const char* name;
    TEmulatorOptions adapter;
    const char* stdoutPath;  // else a file of the test's
    std::function<void(TChild&)> fault;
    std::string message;
  } cases[] = {
      {"> /dev/full", {}, "/dev/full", [](TChild&) {},
       "pellarin: the table of frames could not be written to standard output: No space left on device\n"},
      {"the log folder removed", {}, nullptr, [this](TChild&) { fs::remove_all(Logs()); },
       "pellarin: a log file could not be written into " + logs + ": No such file or directory; its lines are lost\n"},
      {"the adapter away at the end",
       {.HangUpAfterFrames = 20},
       nullptr,
       [this](TChild& child) {
         ASSERT_TRUE(WaitUntilFrames([&](const auto&) { return emulator->HungUp(); }));
         fs::remove(Port());  // its number may go to another terminal soon
         ASSERT_TRUE(child.AwaitOutput(true, "error -/No such file or directory", kEnd)) << child.Stderr();
       },
       "pellarin: the run ended while the link was not in Exchange ("},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    StartCase(c.adapter);
    TChildOptions options = Options(Args({"--adapter-log"}));
    const int out = c.stdoutPath ? ::open(c.stdoutPath, O_WRONLY | O_CLOEXEC) : -1;
    options.StdoutFd = out;
    TChild child(options);
    if (out >= 0) ::close(out);
    WaitForCanFrames(3);
    c.fault(child);
    child.Signal(SIGTERM);
    EXPECT_EQ(child.Wait(kEnd), 3) << child.Stderr();
    EXPECT_TRUE(Contains(child.Stderr(), c.message)) << child.Stderr();
    if (!c.stdoutPath) {
      EXPECT_EQ(TableOf(child.Stdout()).size(), 3u);
    }
  }
}

// ---------------------------------------------------------------------------
// Templates from anything that can be read to its end.

TEST_F(CommandLine, ATemplateComesFromAPipeAsFromAFile) {
  const fs::path fifo = dir.Path() / "fifo.ini";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  const struct {
    const char* name;
    std::string path;
  } cases[] = {{"a named pipe", fifo.string()}, {"/dev/stdin, a pipe", "/dev/stdin"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    StartCase();
    std::vector<std::string> args = Args({"--seconds", "1"});
    std::find(args.begin(), args.end(), TemplateFile().string())->assign(c.path);
    TChildOptions options = Options(args);
    int pipeFds[2] = {-1, -1};
    if (c.path == "/dev/stdin") {
      ASSERT_EQ(::pipe2(pipeFds, O_CLOEXEC), 0);
      ASSERT_EQ(::write(pipeFds[1], kTemplate.data(), kTemplate.size()), static_cast<ssize_t>(kTemplate.size()));
      ::close(pipeFds[1]);
      options.StdinFd = pipeFds[0];
    }
    TChild child(options);
    if (pipeFds[0] >= 0) ::close(pipeFds[0]);
    if (c.path == fifo.string()) WriteIntoPipe(fifo, kTemplate);
    ASSERT_EQ(child.Wait(kEnd), 0) << child.Stderr();
    const std::vector<TRow> rows = TableOf(child.Stdout());
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[1].Id, "80012345");
    EXPECT_GT(rows[0].Sent, 0u);
  }
}

// ---------------------------------------------------------------------------
// Steered by a script: --control.

TEST_F(CommandLine, ControlLinesChangeWhatGoesOutAndTheTableAndTheEndOfTheInputEndsNothing) {
  StartEmulator();
  int pipeFds[2];
  ASSERT_EQ(::pipe2(pipeFds, O_CLOEXEC), 0);
  TChildOptions options = Options(Args({"--adapter-log", "--control", "-"}));
  options.StdinFd = pipeFds[0];
  TChild child(options);
  ::close(pipeFds[0]);
  const auto tell = [&](const std::string& lines) {
    ASSERT_EQ(::write(pipeFds[1], lines.data(), lines.size()), static_cast<ssize_t>(lines.size()));
  };
  WaitForCanFrames(3);
  using TBytes = std::vector<uint8_t>;
  const auto only = [](const TBytes& data) {
    return [data](const TWire& wire) { return !wire.empty() && wire.back().Data == data; };
  };

  // Each change goes out, and once it has, only it does.
  std::size_t mark = emulator->FrameCount();
  tell("data 0 AA BB\n");
  ASSERT_TRUE(WaitForWire(mark, 0x123, only({0xAA, 0xBB})));
  ASSERT_TRUE(emulator->WaitForFrames(emulator->FrameCount() + 20, kEnd));
  const TWire edited = WireOf(emulator->Frames(), 0x123, mark);
  const auto firstNew = std::find_if(edited.begin(), edited.end(), [](const TWireFrame& f) { return f.Data[0] == 0xAA; });
  for (auto f = firstNew; f != edited.end(); ++f) EXPECT_EQ(f->Data, (TBytes{0xAA, 0xBB}));

  mark = emulator->FrameCount();
  tell("id 1 00000456\n");
  ASSERT_TRUE(WaitForWire(mark, 0x456, only({0xDE, 0xAD, 0xBE, 0xEF})));
  const std::size_t firstOfNewId = emulator->FrameCount();
  ASSERT_TRUE(WaitForWire(firstOfNewId, 0x456, [](const TWire& w) { return w.size() >= 3; }));
  EXPECT_TRUE(WireOf(emulator->Frames(), 0x80012345, firstOfNewId).empty()) << "the old identifier still goes out";

  mark = emulator->FrameCount();
  tell("enable 2 1\nenable 0 0\n");
  ASSERT_TRUE(WaitForWire(mark, 0x7FF, [](const TWire& w) { return w.size() >= 40; }));  // 200 ms at 5 ms
  EXPECT_LE(WireOf(emulator->Frames(), 0x123, mark).size(), 1u) << "frame 0 goes on after enable 0 0";

  // The schedule takes the new period: 300 ms between frames, not 50.
  mark = emulator->FrameCount();
  tell("period 1 300\n");
  ASSERT_TRUE(WaitForWire(mark, 0x456, [](const TWire& w) { return w.size() >= 4; }));
  const TWire slow = WireOf(emulator->Frames(), 0x456, mark);
  for (std::size_t i = 2; i < slow.size(); ++i) EXPECT_GE(slow[i].Nanos - slow[i - 1].Nanos, 200'000'000) << i;

  // Lines 6 and 7 are refused; line 8 and the run go on.
  mark = emulator->FrameCount();
  tell("data 5 00\ndata 0 1\nenable 0 1\n");
  ASSERT_TRUE(WaitForWire(mark, 0x123, only({0xAA, 0xBB})));
  for (const std::string message :
       {"pellarin: control line 6: there is no frame 5: the template has 3 frames, 0 to 2; nothing changed\n",
        "pellarin: control line 7: the data byte \"1\" is not two hexadecimal digits; nothing changed\n"})
    EXPECT_TRUE(Contains(child.Stderr(), message)) << child.Stderr();

  ::close(pipeFds[1]);  // the end of the control input
  ASSERT_TRUE(emulator->WaitForFrames(emulator->FrameCount() + 50, kEnd));
  ASSERT_TRUE(child.Running());
  child.Signal(SIGTERM);
  ASSERT_EQ(child.Wait(kEnd), 0) << child.Stderr();
  ExpectAWellEndedRun(child.Stdout());
  const std::vector<TRow> rows = TableOf(child.Stdout());
  const std::vector<std::vector<std::string>> atTheEnd = {
      {"0", "00000123", "20", "1"}, {"1", "00000456", "300", "1"}, {"2", "000007FF", "5", "1"}};
  for (std::size_t i = 0; i < rows.size(); ++i)
    EXPECT_EQ((std::vector<std::string>{rows[i].Frame, rows[i].Id, rows[i].Period, rows[i].Enabled}), atTheEnd[i]);
  EXPECT_EQ(ReadBytes(TemplateFile()), kTemplate) << "the template was written";
}

TEST_F(CommandLine, ControlFromANamedPipeTakesWriterAfterWriterAndStopEndsTheRunWell) {
  StartEmulator();
  const fs::path fifo = dir.Path() / "control";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  TChild child(Options(Args({"--adapter-log", "--control", fifo.string()})));
  WaitForCanFrames(3);
  for (const uint8_t byte : {0x01, 0x02, 0x03}) {
    const std::size_t mark = emulator->FrameCount();
    char line[32];
    std::snprintf(line, sizeof line, "data 0 %02X\n", byte);
    WriteIntoPipe(fifo, line);  // echo "data 0 01" > fifo
    ASSERT_TRUE(WaitForWire(mark, 0x123, [&](const TWire& w) {
      return !w.empty() && w.back().Data == std::vector<uint8_t>{byte};
    })) << line;
  }
  WriteIntoPipe(fifo, "stop\n");
  ASSERT_EQ(child.Wait(kEnd), 0) << child.Stderr();
  ExpectAWellEndedRun(child.Stdout());
  EXPECT_FALSE(Contains(child.Stderr(), "pellarin:")) << child.Stderr();
}

// ---------------------------------------------------------------------------
// Alive counters and checksums, put in by the worker as each frame goes out.

// CRC-8 as the rule names it: polynomial 2Fh, start FFh, no reflection,
// final exclusive or FFh.
uint8_t Crc8H2F(const std::vector<uint8_t>& bytes) {
  uint8_t crc = 0xFF;
  for (const uint8_t b : bytes) {
    crc ^= b;
    for (int bit = 0; bit < 8; ++bit) crc = static_cast<uint8_t>(crc & 0x80 ? (crc << 1) ^ 0x2F : crc << 1);
  }
  return static_cast<uint8_t>(crc ^ 0xFF);
}

// A frame line with its rules after the 39th character.
std::string RuledLine(std::string head, const std::string& rules) {
  head.resize(41, ' ');
  return head + rules + "\r\n";
}

TEST_F(CommandLine, ATemplateWithRulesCountsByItsStepAndChecksEveryFrame) {
  WriteBytes(TemplateFile(), "Counting partners\r\n500000\r\n4\r\n2\r\n238\r\n393\r\n100\r\n100\r\n" +
                                 RuledLine("1 0000 00000100 00 A0 11 22 33 44 55 66", "counter=1.0/4:0-14 checksum=0:crc8h2f@1234") +
                                 RuledLine("1 0000 00000200 00 00 F3", "ecu-b counter=2.4/4:2-12+2 checksum=0:sum"));
  StartEmulator();
  TChild child(Options(Args({"--seconds", "1"})));
  ASSERT_EQ(child.Wait(kEnd), 0) << child.Stderr();

  using TBytes = std::vector<uint8_t>;
  const struct {
    uint32_t id;
    std::size_t byte;
    int shift, min, max, step;
    uint8_t mask;
    TBytes fixed;  // the template's bytes, the counter's field and the checksum's byte 0
    std::function<uint8_t(const TBytes&)> checksum;
  } frames[] = {
      {0x100, 1, 0, 0, 14, 1, 0x0F, {0, 0xA0, 0x11, 0x22, 0x33, 0x44, 0x55, 0x66},
       [](const TBytes& d) {  // the data identifier low byte first, then bytes 1 to 7
         TBytes covered{0x34, 0x12};
         covered.insert(covered.end(), d.begin() + 1, d.end());
         return Crc8H2F(covered);
       }},
      {0x200, 2, 4, 2, 12, 2, 0xF0, {0, 0, 0x03},
       [](const TBytes& d) { return static_cast<uint8_t>(d[1] + d[2]); }},
  };
  const std::vector<TRecordedFrame> recorded = emulator->Frames();
  for (const auto& f : frames) {
    SCOPED_TRACE(f.id);
    const TWire wire = WireOf(recorded, f.id);
    ASSERT_GE(wire.size(), 50u);
    int counter = f.min;
    for (std::size_t i = 0; i < wire.size(); ++i) {
      const TBytes& data = wire[i].Data;
      ASSERT_EQ(data.size(), f.fixed.size());
      ASSERT_EQ((data[f.byte] & f.mask) >> f.shift, counter) << "frame " << i;
      ASSERT_EQ(data[0], f.checksum(data)) << "frame " << i;
      TBytes fixed = data;
      fixed[0] = 0;
      fixed[f.byte] &= static_cast<uint8_t>(~f.mask);
      ASSERT_EQ(fixed, f.fixed) << "frame " << i;
      counter += f.step;
      if (counter > f.max) counter -= f.max - f.min + 1;  // past MAX back from MIN on
    }
  }
}

// ---------------------------------------------------------------------------
// Installed for every operator: the program's folder is not the operator's
// to write, so the data folder takes the log files, as in the window.

class InstalledCommandLine : public CommandLine {
 protected:
  // The program folder as an install lays it out, open for everyone to
  // read, and an empty home folder for the operator.
  void SetUp() override {
    CommandLine::SetUp();
    fs::permissions(dir.Path(), fs::perms::all);
    const std::string layOut = "'" + (kSourceDir / "scripts" / "lay-out-program-folder").string() + "' '" +
                               Program().string() + "'";
    ASSERT_EQ(std::system(layOut.c_str()), 0);
    fs::copy_file(kProgram, Program() / "pellarin");
    for (const auto& e : fs::recursive_directory_iterator(Program()))
      fs::permissions(e.path(), fs::perms::others_read | (e.is_directory() ? fs::perms::others_exec : fs::perms::none),
                      fs::perm_options::add);
    fs::permissions(Program() / "pellarin", fs::perms::others_exec, fs::perm_options::add);
    fs::permissions(Program(), fs::perms::owner_all | fs::perms::others_read | fs::perms::others_exec);
    fs::create_directory(Home());
    fs::permissions(Home(), fs::perms::all);
  }

  fs::path Program() const { return dir.Path() / "program"; }
  fs::path Home() const { return dir.Path() / "home"; }
  fs::path Data() const { return Home() / ".local" / "share" / "pellarin"; }

  // A run on the virtual adapter with ALOG on, from the installed program.
  TChildOptions Run() const {
    TChildOptions options = Options({(Program() / "pellarin").string(), "--headless", "--port", "Virtual adapter",
                                     "--template", (Program() / "TEMPLATES" / "0.ini").string(), "--seconds", "1.5",
                                     "--adapter-log"});
    options.Env.push_back({"HOME", Home().string()});
    options.Env.push_back({"XDG_DATA_HOME", std::nullopt});
    return options;
  }

  // Every file of the program folder with its content.
  std::map<fs::path, std::string> ProgramFiles() const {
    std::map<fs::path, std::string> files;
    for (const auto& e : fs::recursive_directory_iterator(Program())) files[e.path()] = e.is_regular_file() ? ReadBytes(e.path()) : "";
    return files;
  }

  void ExpectTheDataFolderFilledWithTheLog() const {
    EXPECT_EQ(ReadBytes(Data() / "TEMPLATES" / "0.ini"), ReadBytes(Program() / "TEMPLATES" / "0.ini"));
    EXPECT_TRUE(fs::exists(Data() / "orvane.set"));
    EXPECT_EQ(LogFilesIn(Data()).size(), 1u);
  }
};

// Installed for every operator: the program's folder is not the operator's
// to write, so the data folder takes the log files, as in the window.
TEST_F(InstalledCommandLine, FromAFolderTheOperatorCannotWriteTheLogsGoToTheirDataFolder) {
  if (geteuid() != 0) fs::permissions(Program(), fs::perms::owner_write, fs::perm_options::remove);
  const auto before = ProgramFiles();
  TChildOptions options = Run();
  options.AsOrdinaryUser = true;
  // The sanitizers' settings may name files the ordinary user cannot read.
  options.Env.push_back({"LSAN_OPTIONS", std::nullopt});
  TChild child(options);
  EXPECT_EQ(child.Wait(kEnd), 0) << child.Stderr();
  fs::permissions(Program(), fs::perms::owner_write, fs::perm_options::add);
  ExpectTheDataFolderFilledWithTheLog();
  EXPECT_EQ(ProgramFiles(), before);
}

// The package marks its folder as installed for every user: whoever may
// write it (root, as CI runs; its owner otherwise) leaves it alone all the
// same and gets a data folder of their own.
TEST_F(InstalledCommandLine, AFolderInstalledForEveryUserIsLeftAloneByWhoeverMayWriteIt) {
  WriteBytes(Program() / kSharedInstallMarker, "");
  ASSERT_EQ(access(Program().c_str(), W_OK), 0);
  const auto before = ProgramFiles();
  TChild child(Run());
  EXPECT_EQ(child.Wait(kEnd), 0) << child.Stderr();
  ExpectTheDataFolderFilledWithTheLog();
  EXPECT_EQ(ProgramFiles(), before);
}

}  // namespace
