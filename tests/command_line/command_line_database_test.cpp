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

}  // namespace
