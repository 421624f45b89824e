// What the program does with what a run sees, on the emulator: the receive
// file with the run's own frames (a command adapter hears nothing else),
// standard output as the receive file, files that cannot take it, refusals
// before anything is sent, decoded lines.  Frames of other nodes are
// received in the guest kernel's tests (tests/guest).

#include "command_line_fixture.h"

namespace {

// The candump lines of a receive file per identifier and mark: "ID MARK"
// -> count.
std::map<std::string, uint32_t> LinesOf(const std::string& text) {
  static const std::regex line(R"(^\(\d+\.\d{6}\) adapter ([0-9A-F]+)#[0-9A-F]* ([RT])$)");
  std::map<std::string, uint32_t> counted;
  std::istringstream in(text);
  std::string l;
  std::smatch m;
  while (std::getline(in, l)) {
    if (std::regex_match(l, m, line)) ++counted[m[1].str() + " " + m[2].str()];
    else ++counted["not a candump line: " + l];
  }
  return counted;
}

// The table as the receive file should count it: "ID T" -> sent.
std::map<std::string, uint32_t> SentOf(const std::vector<TRow>& rows) {
  std::map<std::string, uint32_t> sent;
  for (const TRow& row : rows) {
    if (row.Sent == 0) continue;
    const uint32_t id = static_cast<uint32_t>(std::stoul(row.Id, nullptr, 16));
    char text[16];
    std::snprintf(text, sizeof text, (id & 0x80000000u) != 0 ? "%08X T" : "%03X T", id & 0x1FFFFFFFu);
    sent[text] += row.Sent;
  }
  return sent;
}

TEST_F(CommandLine, AReceiveFileOfACommandAdapterHoldsTheRunsOwnFramesAsItsTableCountsThem) {
  StartEmulator();
  const fs::path file = dir.Path() / "rx.log";
  TChild child(Options(Args({"--seconds", "1.5", "--adapter-log", "--receive", file.string()})));
  ASSERT_EQ(child.Wait(kEnd), 0) << child.Stderr();
  EXPECT_EQ(LinesOf(ReadBytes(file)), SentOf(TableOf(child.Stdout())));
  EXPECT_TRUE(Contains(child.Stderr(),
                       kName + ": note: Ostrik adapters cannot receive: the receive file gets the run's own frames only.\n"))
      << child.Stderr();
  EXPECT_FALSE(Contains(child.Stderr(), "received ")) << "no summary of a bus it cannot hear";
  ExpectAWellEndedRun(child.Stdout());
}

TEST_F(CommandLine, WithTheReceiveFileOnStandardOutputTheTableGoesToStandardError) {
  StartEmulator();
  TChild child(Options(Args({"--seconds", "1.5", "--receive", "-"})));
  ASSERT_EQ(child.Wait(kEnd), 0) << child.Stderr();
  const std::string err = child.Stderr();
  const std::size_t table = err.find("frame\tid\tperiod_ms\tenabled\tsent\n");
  ASSERT_NE(table, std::string::npos) << err;
  const std::vector<TRow> rows = TableOf(err.substr(table));
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_EQ(LinesOf(child.Stdout()), SentOf(rows));
}

// A full disk, a reader that goes away: said once, the run goes on to its
// end with everything else, and the status says what was lost.
TEST_F(CommandLine, AReceiveFileThatCannotBeWrittenIsSaidOnceAndTheRunGoesOn) {
  const struct {
    const char* name;
    bool pipe;
    std::vector<std::string> receive;
    std::string said;
    std::string lost;
  } cases[] = {
      {"--receive /dev/full",
       false,
       {"--receive", "/dev/full"},
       ": the receive file /dev/full could not be written: No space left on device; the frames from now on are not "
       "written to it; the run goes on\n",
       ": the receive file /dev/full did not get "},
      {"--receive - | true",
       true,
       {"--receive", "-"},
       ": the reader of the receive file (standard output) went away: the frames from now on are not written to it; "
       "the run goes on\n",
       ": the receive file standard output did not get "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    StartCase();
    int pipeFds[2];
    ASSERT_EQ(::pipe2(pipeFds, O_CLOEXEC), 0);
    std::vector<std::string> extra = {"--adapter-log"};
    extra.insert(extra.end(), c.receive.begin(), c.receive.end());
    TChildOptions options = Options(Args(extra));
    if (c.pipe) options.StdoutFd = pipeFds[1];
    TChild child(options);
    ::close(pipeFds[1]);
    ::close(pipeFds[0]);
    WaitForCanFrames(20);
    ASSERT_TRUE(child.AwaitOutput(true, c.said, kEnd)) << child.Stderr();
    WaitForCanFrames(40);
    child.Signal(SIGTERM);
    EXPECT_EQ(child.Wait(kEnd), 3) << child.Stderr();
    const std::string err = child.Stderr();
    EXPECT_NE(err.find(c.said), std::string::npos);
    EXPECT_EQ(err.find(c.said), err.rfind(c.said)) << "said once:\n" << err;
    EXPECT_TRUE(Contains(err, kName + c.lost)) << err;
    // Everything else as after any run.
    ExpectAWellEndedRun(c.pipe ? "" : child.Stdout());
  }
}

// Refused before the port is opened: nothing is sent, the file that is
// there is left as it was.
TEST_F(CommandLine, WhatCannotReceiveIsRefusedBeforeAnythingIsSent) {
  StartEmulator();
  const fs::path there = dir.Path() / "there.log";
  WriteBytes(there, "kept\n");
  const fs::path bad = dir.Path() / "bad.dbc";
  WriteBytes(bad, "VERSION \"\"\nBO_ 291 Engine: 8 A\n SG_ Speed : 0|16@3+ (1,0) [0|1] \"\" B\n");
  const struct {
    const char* name;
    std::vector<std::string> argv;
    std::string message;
  } cases[] = {
      {"a receive file that is there", Args({"--receive", there.string()}),
       ": the receive file " + there.string() + " is there already, and is not written over: name a new one\n"},
      {"a database that does not read", Args({"--receive", "-", "--database", bad.string()}), ": " + bad.string() + " line 3"},
      {"decoded without a database", Args({"--receive", "-", "--receive-format", "decoded"}),
       ": --receive-format decoded needs the messages of a database to decode with"},
      {"a filter that is none", Args({"--filter", "7FF:"}), ": '7FF:' is not a valid value for --filter: "},
      {"listening on an Ostrik adapter", RunCommand({"--port", Port(), "--receive", "-", "--bit-rate", "500000"}),
       ": Ostrik adapters cannot receive, and a run without --template sends nothing: it would have nothing to do\n"},
  };
  for (const auto& c : cases) {
    TChild child(Options(c.argv));
    EXPECT_EQ(child.Wait(kEnd), 2) << c.name << ": " << child.Stderr();
    EXPECT_TRUE(Contains(child.Stderr(), kName + c.message)) << c.name << ": " << child.Stderr();
    EXPECT_EQ(child.Stdout(), "") << c.name;
  }
  EXPECT_EQ(ReadBytes(there), "kept\n");
  EXPECT_TRUE(emulator->Frames().empty()) << "the port was never touched";
}

// A folder the operator may not write: refused with the system's reason
// (as root, the run is the unprivileged user's, in a folder only root may
// write; otherwise a folder made read-only).
TEST_F(CommandLine, AReceiveFileTheOperatorMayNotCreateIsRefusedWithTheReason) {
  const fs::path closed = dir.Path() / "closed";
  fs::create_directory(closed);
  fs::permissions(closed, fs::perms::owner_all);
  if (geteuid() != 0) fs::permissions(closed, fs::perms::owner_write, fs::perm_options::remove);
  const std::string file = (closed / "rx.log").string();
  std::vector<std::string> args = RunCommand({"--port", "vcan97", "--receive", file, "--seconds", "1"});
  // The ordinary user runs a copy of the program that it may reach: the
  // build folder may lie in a folder only its owner can enter.
  const fs::path program = dir.Path() / kName;
  fs::copy_file(kProgram, program);
  fs::permissions(program, fs::perms::others_read | fs::perms::others_exec, fs::perm_options::add);
  fs::permissions(dir.Path(), fs::perms::others_exec, fs::perm_options::add);
  args.front() = program.string();
  TChildOptions options = Options(args);
  options.AsOrdinaryUser = true;
  options.Env.push_back({"LSAN_OPTIONS", std::nullopt});
  TChild child(options);
  EXPECT_EQ(child.Wait(kEnd), 2) << child.Stderr();
  EXPECT_TRUE(Contains(child.Stderr(), kName + ": the receive file " + file + " cannot be opened: Permission denied\n"))
      << child.Stderr();
  fs::permissions(closed, fs::perms::owner_all);
  EXPECT_FALSE(fs::exists(file));
}

TEST_F(CommandLine, TurnedOffARunReceivesNothingAndSaysNothingOfIt) {
  StartEmulator();
  TChild child(Options(Args({"--seconds", "1", "--adapter-log", "--no-receive"})));
  ASSERT_EQ(child.Wait(kEnd), 0) << child.Stderr();
  EXPECT_FALSE(Contains(child.Stderr(), "receive")) << child.Stderr();
  ExpectAWellEndedRun(child.Stdout());
}

// Frames of a template made from a database, decoded with it: the lines
// name the message and its signals as the database gives them.
TEST_F(CommandLine, DecodedLinesNameTheMessageAndItsSignals) {
  fs::create_directories(dir.Path() / "TEMPLATES");
  const fs::path database = dir.Path() / "engine.dbc";
  WriteBytes(database,
             "VERSION \"\"\nBU_: ECU GW\n"
             "BO_ 291 Engine: 4 ECU\n"
             " SG_ Speed : 0|16@1+ (0.5,0) [0|300] \"km/h\" GW\n"
             " SG_ Gear : 16|4@1+ (1,0) [0|15] \"\" GW\n"
             "VAL_ 291 Gear 3 \"Drive\" ;\n"
             "BA_DEF_ BO_ \"GenMsgCycleTime\" INT 0 10000;\n"
             "BA_DEF_ SG_ \"GenSigStartValue\" INT 0 65535;\n"
             "BA_ \"GenMsgCycleTime\" BO_ 291 20;\n"
             "BA_ \"GenSigStartValue\" SG_ 291 Speed 273;\n"
             "BA_ \"GenSigStartValue\" SG_ 291 Gear 3;\n");
  const fs::path made = dir.Path() / "TEMPLATES" / "1.ini";
  {
    const int out = ::open(made.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    ASSERT_GE(out, 0);
    TChildOptions options = Options({kProgram, "--template-from", database.string()});
    options.StdoutFd = out;
    TChild maker(options);
    ::close(out);
    ASSERT_EQ(maker.Wait(kEnd), 0) << maker.Stderr();
  }
  StartEmulator();
  // The template's own database decodes, without --database.
  TChild child(Options(RunCommand({"--port", Port(), "--template", made.string(), "--log-dir", Logs().string(),
                                   "--seconds", "1", "--receive", "-", "--receive-format", "decoded"})));
  ASSERT_EQ(child.Wait(kEnd), 0) << child.Stderr();
  const std::string out = child.Stdout();
  static const std::regex line(R"(^\(\d+\.\d{6}\) adapter 123#11010300 T\tEngine\tSpeed=136.5 km/h\tGear=3 Drive$)");
  std::istringstream in(out);
  std::string l;
  int lines = 0;
  while (std::getline(in, l)) {
    EXPECT_TRUE(std::regex_match(l, line)) << l;
    ++lines;
  }
  EXPECT_GT(lines, 10);
}

}  // namespace
