// Runs of the program without a window: what goes on the wire, the table,
// the log, usage errors and refused templates, the status lines.

#include "command_line_fixture.h"

using namespace std::chrono_literals;

namespace {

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

// Ctrl+C and SIGTERM end a run alike.
TEST_F(CommandLine, CtrlCOrTermDuringExchangeShutsTheAdapterDownAndEndsWell) {
  for (const int signal : {SIGINT, SIGTERM}) {
    SCOPED_TRACE(strsignal(signal));
    StartCase();
    TChild child(Options(Args({})));
    WaitForCanFrames(5);
    child.Signal(signal);
    ASSERT_EQ(child.Wait(kEnd), 0) << child.Stderr();
    const TCodes codes = CodesOf(emulator->Frames());
    EXPECT_EQ(TCodes(codes.end() - 3, codes.end()), kOstrikShutDown);
    const std::vector<TRow> rows = TableOf(child.Stdout());
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0].Sent + rows[1].Sent, static_cast<uint32_t>(std::count(codes.begin(), codes.end(), kCanFrameCode)));
    EXPECT_TRUE(LogFilesIn(Logs()).empty()) << "no log switch, no log file";
  }
}

TEST_F(CommandLine, ASecondCtrlCWhileItWindsDownEndsItAtOnce) {
  // Every 55h goes unanswered, so the shut-down spends 600 ms on it first.
  StartEmulator({.NeverEcho = {0x55}});
  TChild child(Options(Args({"--adapter-log"})));
  WaitForCanFrames(2);
  child.Signal(SIGINT);
  // The first one taken: the shut-down's 55h is out, and waits for its echo.
  ASSERT_TRUE(WaitUntilFrames(
      [](const std::vector<TRecordedFrame>& f) { return !f.empty() && f.back().Bytes[0] == 0x55; }));
  child.Signal(SIGINT);
  EXPECT_EQ(child.Wait(kEnd), 130);
  EXPECT_TRUE(Contains(child.Stderr(), kName + ": ended at once"));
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
    EXPECT_TRUE(Contains(child.Stderr(), kName + ": the run never reached Exchange; last error: " + c.error + "\n"))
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
  const struct {
    std::vector<std::string> args;
    std::string message;
  } cases[] = {
      {RunCommand({"--port", Port()}),
       kName + ": --template is missing (or --receive FILE, for a run that only listens)\n"},
      {RunCommand({"--port", Port(), "--template", TemplateFile().string(), "--speed", "1"}),
       kName + ": unknown option '--speed'\n"},
      {RunCommand({"--port", Port(), "--template", TemplateFile().string(), "--kind", "other"}),
       kName + ": 'other' is not a valid value for --kind: the kind is ostrik, varnel or slcan\n"},
      {RunCommand({"--port", Port(), "--template", bad.string()}),
       kName + ": Template " + bad.string() +
           ", line 8: the period \"10 0\" is not a hexadecimal number; no frames were loaded.\n"},
      {RunCommand({"--port", Port(), "--template", fast.string()}),
       kName + ": Template " + fast.string() +
           ", line 1: the CAN bit rate 2000000 b/s is outside what the adapter takes, 15625 to 1000000 b/s.\n"},
      // A CAN network interface has no adapter kind, and takes classic CAN's rates.
      {RunCommand({"--port", "vcan0", "--template", TemplateFile().string(), "--kind", "ostrik"}),
       kName + ": --kind does not apply to vcan0, a CAN network interface, which is spoken to through SocketCAN\n"},
      {RunCommand({"--kind=varnel", "--port=can3", "--template", TemplateFile().string()}),
       kName + ": --kind does not apply to can3, a CAN network interface"},
      {RunCommand({"--port", "can0", "--template", fast.string()}),
       kName + ": Template " + fast.string() +
           ", line 1: the CAN bit rate 2000000 b/s is outside what a CAN interface takes, 1 to 1000000 b/s.\n"},
      {RunCommand({"--port", Port(), "--template", (dir.Path() / "none.ini").string()}),
       kName + ": Template " + (dir.Path() / "none.ini").string() + ": there is no such file.\n"},
      {RunCommand({"--port", Port(), "--template", dir.Path().string()}),
       kName + ": Template " + dir.Path().string() + ": this is a folder, not a template file.\n"},
      {RunCommand({"--port", Port(), "--template", TemplateFile().string(), "--log-dir",
        (dir.Path() / "nowhere").string()}),
       kName + ": the log folder " + (dir.Path() / "nowhere").string() + " does not exist\n"},
      {RunCommand({"--port", Port(), "--template", TemplateFile().string(), "--control",
        (dir.Path() / "none").string()}),
       kName + ": the control file " + (dir.Path() / "none").string() +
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
      kName + ": note: the CAN bit rate 300000 b/s runs at 333333 b/s, the next rate above it that the adapter "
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
    runs.push_back(std::make_unique<TChild>(Options(ArgsOn(adapters.back()->SlavePath(), {"--seconds", "1", "--can-log"}))));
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
  EXPECT_EQ(child.Stdout().find(SynopsisHead()), 0u) << child.Stdout();
  EXPECT_TRUE(Contains(child.Stdout(), "--port \"Virtual adapter\""));
  EXPECT_TRUE(Contains(child.Stdout(), "--control FILE"));
  // Each program's usage names itself alone; pellarin-cli's says that it
  // runs as pellarin --headless does.
  const std::string other = kIsWindowProgram ? "pellarin-cli" : "pellarin --headless";
  EXPECT_EQ(Contains(child.Stdout(), "usage: " + other), false);
  EXPECT_EQ(Contains(child.Stdout(), "`pellarin --headless ...` and `pellarin-cli ...` alike"), !kIsWindowProgram);
  EXPECT_EQ(child.Stderr(), "");
}

TEST_F(CommandLine, VersionIsTheProgramsNameAndTheBuildsVersion) {
  const std::vector<std::vector<std::string>> calls = {
      {kProgram, "--version"}, RunCommand({"--version"}), {kProgram, "--template-from", "x.log", "--version"}};
  for (const std::vector<std::string>& argv : calls) {
    TChild child(Options(argv));
    ASSERT_EQ(child.Wait(kEnd), 0) << child.Stderr();
    EXPECT_EQ(child.Stdout(), kName + " " + PELLARIN_VERSION + "\n");
    EXPECT_EQ(child.Stderr(), "");
  }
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

}  // namespace
