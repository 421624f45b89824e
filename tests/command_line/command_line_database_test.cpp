// A CAN database through the real program: the template made from it, run
// on the emulator, and signal lines of --control whose values reach the
// wire from the frame's next transmission.  canmatrix (python3-canmatrix)
// is the witness: it packs the start values the template holds and reads
// the wire bytes back to the values the lines set.

#include "command_line_fixture.h"

namespace {

using TBytes = std::vector<uint8_t>;

const fs::path kPowertrain = kSourceDir / "tests" / "database" / "fixtures" / "powertrain.dbc";
const fs::path kWitness = kSourceDir / "tests" / "database" / "template_witness.py";

std::string Hex(const TBytes& data) {
  std::string text;
  char byte[3];
  for (const uint8_t b : data) {
    std::snprintf(byte, sizeof byte, "%02X", b);
    text += byte;
  }
  return text;
}

class DatabaseRun : public CommandLine {
 protected:
  fs::path Database() const { return dir.Path() / "dbc" / "powertrain.dbc"; }
  fs::path MadeTemplate() const { return dir.Path() / "TEMPLATES" / "8.ini"; }

  // pellarin --template-from dbc/powertrain.dbc > TEMPLATES/8.ini
  void MakeTemplate() {
    fs::create_directories(dir.Path() / "dbc");
    fs::create_directories(dir.Path() / "TEMPLATES");
    fs::copy_file(kPowertrain, Database());
    const int out = ::open(MadeTemplate().c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    ASSERT_GE(out, 0);
    TChildOptions options = Options({kProgram, "--template-from", Database().string()});
    options.StdoutFd = out;
    TChild made(options);
    ::close(out);
    ASSERT_EQ(made.Wait(kEnd), 0) << made.Stderr();
    EXPECT_TRUE(Contains(made.Stderr(), kName + ": 6 frames from the 7 messages of powertrain.dbc")) << made.Stderr();
  }

  // What canmatrix says of the template and of the samples; its status.
  static int Witness(const std::vector<std::string>& args, std::string& said) {
#ifdef PELLARIN_PYTHON3
    std::vector<std::string> argv = {PELLARIN_PYTHON3, kWitness.string()};
    argv.insert(argv.end(), args.begin(), args.end());
    TChild witness(Options(argv));
    const std::optional<int> status = witness.Wait(kEnd);
    said = witness.Stdout() + witness.Stderr();
    return status.value_or(-1);
#else
    said = "python3 is missing: scripts/install-deps installs it with python3-canmatrix";
    return -1;
#endif
  }
};

TEST_F(DatabaseRun, ATemplateMadeFromADatabaseHoldsTheStartValuesCanmatrixPacks) {
  MakeTemplate();
  const std::string text = ReadBytes(MadeTemplate());
  EXPECT_TRUE(Contains(text, " message=EngineData database=../dbc/powertrain.dbc\r\n") ||
              Contains(text, " message=EngineData database=../dbc/powertrain.dbc\n"))
      << text;
  std::string said;
  EXPECT_EQ(Witness({Database().string(), MadeTemplate().string()}, said), 0) << said;
  EXPECT_TRUE(Contains(said, "6 checks, 0 disagreements")) << said;
}

TEST_F(DatabaseRun, SignalLinesChangeTheWireBytesFromTheNextTransmissionAsCanmatrixReadsThem) {
  MakeTemplate();
  // As made, for the witness: the run may write the table back at its end.
  fs::copy_file(MadeTemplate(), dir.Path() / "made.ini");
  StartEmulator();
  int pipeFds[2];
  ASSERT_EQ(::pipe2(pipeFds, O_CLOEXEC), 0);
  TChildOptions options =
      Options(RunCommand({"--port", Port(), "--template", MadeTemplate().string(), "--log-dir", Logs().string(),
                          "--control", "-"}));
  options.StdinFd = pipeFds[0];
  TChild child(options);
  ::close(pipeFds[0]);
  const auto tell = [&](const std::string& lines) {
    ASSERT_EQ(::write(pipeFds[1], lines.data(), lines.size()), static_cast<ssize_t>(lines.size()));
  };
  // DashRequest (300h, every 100 ms) goes out with its start values first.
  ASSERT_TRUE(WaitForWire(0, 0x300, [](const TWire& w) { return w.size() >= 2; }));
  EXPECT_EQ(WireOf(emulator->Frames(), 0x300).front().Data, (TBytes{0x00, 0x00, 0x0C}));

  // By frame number and by message name; a physical value and a value name.
  std::size_t mark = emulator->FrameCount();
  tell("signal 4 Brightness 42.5\nsignal EngineData EngineSpeed 1000\nsignal GearboxInfo Gear D\n");
  const auto changed = [](std::size_t at, uint8_t value) {
    return [at, value](const TWire& w) { return !w.empty() && w.back().Data.size() > at && w.back().Data[at] == value; };
  };
  ASSERT_TRUE(WaitForWire(mark, 0x300, changed(1, 85)));
  ASSERT_TRUE(WaitForWire(mark, 0x100, changed(0, 0xA0)));
  ASSERT_TRUE(WaitForWire(mark, 0x200, changed(0, 0x03)));
  // Once out, the new value stays in every frame after it, whole.
  ASSERT_TRUE(WaitForWire(mark, 0x300, [](const TWire& w) { return w.size() >= 3; }));
  const TWire dash = WireOf(emulator->Frames(), 0x300, mark);
  const auto first = std::find_if(dash.begin(), dash.end(), [](const TWireFrame& f) { return f.Data[1] == 85; });
  EXPECT_LE(first - dash.begin(), 1) << "the value waited beyond the frame's next transmission";
  for (auto f = first; f != dash.end(); ++f) EXPECT_EQ(f->Data, (TBytes{0x00, 85, 0x0C}));

  // Lines that cannot be applied are named; the run goes on.
  mark = emulator->FrameCount();
  tell("signal 4 Brightness 120\nsignal Radio Volume 3\nsignal 0 EngineData_Counter 3\nsignal 4 Brightness 10\n");
  ASSERT_TRUE(WaitForWire(mark, 0x300, changed(1, 20)));
  for (const std::string& message :
       {kName + ": control line 4: 120 % lies outside Brightness's range 0 to 100 %; nothing changed\n",
        kName + ": control line 5: no frame of the template is message Radio; nothing changed\n",
        kName + ": control line 6: EngineData_Counter shares its bits with the frame's counter"})
    EXPECT_TRUE(Contains(child.Stderr(), message)) << child.Stderr();

  const TBytes engine = WireOf(emulator->Frames(), 0x100).back().Data;
  const TBytes gearbox = WireOf(emulator->Frames(), 0x200).back().Data;
  const TBytes dashNow = WireOf(emulator->Frames(), 0x300).back().Data;
  ::close(pipeFds[1]);
  child.Signal(SIGTERM);
  ASSERT_EQ(child.Wait(kEnd), 0) << child.Stderr();

  std::string said;
  EXPECT_EQ(Witness({Database().string(), (dir.Path() / "made.ini").string(), "EngineData:" + Hex(engine) + ":EngineSpeed=1000",
                     "GearboxInfo:" + Hex(gearbox) + ":Gear=D", "DashRequest:" + Hex(dashNow) + ":Brightness=10"},
                    said),
            0)
      << said;
  EXPECT_TRUE(Contains(said, "canmatrix reads EngineSpeed = 1000 rpm")) << said;
  EXPECT_TRUE(Contains(said, "canmatrix reads Gear = 3 (D)")) << said;
}

TEST_F(DatabaseRun, ATemplateWhoseDatabaseIsGoneRunsAsBytesAndSaysSo) {
  MakeTemplate();
  fs::remove(Database());
  StartEmulator();
  int pipeFds[2];
  ASSERT_EQ(::pipe2(pipeFds, O_CLOEXEC), 0);
  TChildOptions options =
      Options(RunCommand({"--port", Port(), "--template", MadeTemplate().string(), "--log-dir", Logs().string(),
                          "--control", "-"}));
  options.StdinFd = pipeFds[0];
  TChild child(options);
  ::close(pipeFds[0]);
  ASSERT_TRUE(WaitForWire(0, 0x300, [](const TWire& w) { return !w.empty(); }));
  EXPECT_EQ(WireOf(emulator->Frames(), 0x300).front().Data, (TBytes{0x00, 0x00, 0x0C}));
  const std::string lines = "signal 4 Brightness 42.5\nstop\n";
  ASSERT_EQ(::write(pipeFds[1], lines.data(), lines.size()), static_cast<ssize_t>(lines.size()));
  ::close(pipeFds[1]);
  ASSERT_EQ(child.Wait(kEnd), 0) << child.Stderr();
  EXPECT_TRUE(Contains(child.Stderr(), kName + ": note: The database ../dbc/powertrain.dbc cannot be read: "))
      << child.Stderr();
  EXPECT_TRUE(Contains(child.Stderr(), "; frames 0 to 5 load as bytes, without signals.\n")) << child.Stderr();
  EXPECT_TRUE(Contains(child.Stderr(), kName + ": control line 1: frame 4: the database ../dbc/powertrain.dbc "
                                               "cannot be read: "))
      << child.Stderr();
  for (const TWireFrame& f : WireOf(emulator->Frames(), 0x300)) EXPECT_EQ(f.Data, (TBytes{0x00, 0x00, 0x0C}));
}

// The three kinds of database that real collections hold and an older
// reader refused or made nothing of: comments to the line's end, a message
// whose identifier no frame can carry, no cycle time at all.
TEST_F(DatabaseRun, DatabasesAsRealCollectionsHoldThemBecomeTemplatesCanmatrixAgreesWith) {
  const struct {
    std::string name, summary, note;
    std::size_t frames;
    bool switchedOff;
  } cases[] = {
      {"comments.dbc", "3 frames from the 3 messages of comments.dbc, those with a cycle time", "", 3, false},
      {"impossible_ids.dbc", "3 frames from the 3 messages of impossible_ids.dbc, those with a cycle time",
       "note: impossible_ids.dbc line 17: message AllBitsSet cannot be used: its identifier 4294967295 has bit 31 set "
       "for 29 bits, but bits above them too (FFFFFFFFh); it is left out, with its signals\n",
       3, false},
      {"no_cycle_times.dbc",
       "6 frames from the 6 messages of no_cycle_times.dbc, none with a cycle time: all of them, switched off",
       "note: the database gives no message a cycle time (GenMsgCycleTime): all 6 messages switched off, period 999",
       6, true},
  };
  fs::create_directories(dir.Path() / "TEMPLATES");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path made = dir.Path() / "TEMPLATES" / (c.name + ".ini");
    const int out = ::open(made.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    ASSERT_GE(out, 0);
    const fs::path database = kSourceDir / "tests" / "database" / "fixtures" / c.name;
    TChildOptions options = Options({kProgram, "--template-from", database.string()});
    options.StdoutFd = out;
    TChild child(options);
    ::close(out);
    ASSERT_EQ(child.Wait(kEnd), 0) << child.Stderr();
    EXPECT_TRUE(Contains(child.Stderr(), kName + ": " + c.summary + "\n")) << child.Stderr();
    EXPECT_TRUE(Contains(child.Stderr(), c.note)) << child.Stderr();
    const std::vector<std::string> lines = [&] {
      std::vector<std::string> all;
      std::istringstream in(ReadBytes(made));
      for (std::string line; std::getline(in, line);) all.push_back(line);
      return all;
    }();
    ASSERT_EQ(lines.size(), 8 + c.frames);
    for (std::size_t i = 8; i < lines.size(); ++i)
      EXPECT_EQ(lines[i].substr(0, 7) == "0 03E7 ", c.switchedOff) << lines[i];
    std::string said;
    EXPECT_EQ(Witness({database.string(), made.string()}, said), 0) << said;
    EXPECT_TRUE(Contains(said, std::to_string(c.frames) + " checks, 0 disagreements")) << said;
  }
}

TEST_F(DatabaseRun, MessagesAreChosenByNameOrIdentifierAndATemplateWithoutFramesIsNeverWritten) {
  const fs::path fixtures = kSourceDir / "tests" / "database" / "fixtures";
  const std::string noCycles = (fixtures / "no_cycle_times.dbc").string();
  TChild chosen(Options({kProgram, "--template-from", noCycles, "--message", "Wheel*", "--message=0x1A0"}));
  ASSERT_EQ(chosen.Wait(kEnd), 0) << chosen.Stderr();
  EXPECT_TRUE(Contains(chosen.Stderr(), kName + ": 2 frames from the 6 messages of no_cycle_times.dbc, those of Wheel* "
                                                "and 0x1A0\n"))
      << chosen.Stderr();
  EXPECT_TRUE(Contains(chosen.Stdout(), "From no_cycle_times.dbc, Wheel* and 0x1A0: 2 messages")) << chosen.Stdout();

  fs::create_directories(dir.Path() / "dbc");
  WriteBytes(dir.Path() / "dbc" / "quiet.dbc", "VERSION \"\"\nBU_: A B\nBO_ 1 M: 1 A\n");
  const std::string quiet = (dir.Path() / "dbc" / "quiet.dbc").string();
  const std::string large = (fixtures / "large_300.dbc").string();
  const struct {
    std::vector<std::string> args;
    std::string message;
  } refused[] = {
      {{"--template-from", quiet, "--node", "B"}, "node B transmits no message; no template was made.\n"},
      {{"--template-from", noCycles, "--message", "Radio"},
       noCycles + " has no message \"Radio\" (a name, a pattern such as 'EEC*', or 0x and an identifier); no "
                  "template was made.\n"},
      {{"--template-from", large},
       "the 256th message to send is Msg283 (01A98C24h); --node NAME or --message NAME (a name, a pattern such as "
       "'EEC*' or an identifier such as 0x18F, as often as needed) sends only some of them; no template was made.\n"},
      {{"--template-from", large, "--message", "Msg*"}, "the 256th message to send is "},
      {{"--template-from", large, "--message", ""}, "'' is not a valid value for --message: a message's name"},
  };
  for (const auto& c : refused) {
    SCOPED_TRACE(c.message);
    std::vector<std::string> argv = {kProgram};
    argv.insert(argv.end(), c.args.begin(), c.args.end());
    TChild child(Options(argv));
    EXPECT_EQ(child.Wait(kEnd), 2) << child.Stderr();
    EXPECT_TRUE(Contains(child.Stderr(), c.message)) << child.Stderr();
    EXPECT_EQ(child.Stdout(), "");
  }
  // Of 300 messages, those chosen.
  TChild some(Options({kProgram, "--template-from", large, "--message", "Msg0??", "--message", "Msg1??"}));
  ASSERT_EQ(some.Wait(kEnd), 0) << some.Stderr();
  EXPECT_TRUE(Contains(some.Stderr(), kName + ": 200 frames from the 300 messages of large_300.dbc")) << some.Stderr();
}

}  // namespace
