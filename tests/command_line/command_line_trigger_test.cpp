// Frames that answer what a run hears, through the real programs: the
// virtual slcan adapter's other node sends the triggers, and the run's CAN
// log (candump, with directions) shows each answer after its trigger, at
// its delay, its counter one step further each time, as many as the table
// counts; a script waits for a frame heard and goes on; a frame asked for
// goes as often as asked; a port that cannot hear is refused at the start.

#include <sstream>

#include "command_line_fixture.h"

namespace {

// A template whose second frame answers 7DF#0201 after 20 ms, a counter in
// its fourth byte's low bits; its first is a periodic one.
const std::string kAnswering =
    "Answers\r\n500000\r\n4\r\n2\r\n238\r\n393\r\n100\r\n100\r\n"
    "1 0064 00000100 11 22\r\n"
    "1 0000 ON 000007E8 06 41 00 00  counter=3.0/4 on=7DF#0201 delay=20\r\n"
    "0 001E 00000200 AA\r\n";

// The other node: the trigger every 50 ms, and a frame of the same
// identifier that does not match every 70 ms.
const std::string kDevice = "Virtual adapter --bus-frame 7DF#0201/50 --bus-frame 7DF#0209/70";

// A line of the candump log: its time, identifier, data and direction.
struct TLogged {
  double Seconds = 0;
  std::string Id, Data, Direction;
};

std::vector<TLogged> CandumpLines(const fs::path& log) {
  std::vector<TLogged> lines;
  std::istringstream in(ReadBytes(log));
  for (std::string stamp, port, frame, direction; in >> stamp >> port >> frame >> direction;) {
    const std::size_t hash = frame.find('#');
    lines.push_back({std::stod(stamp.substr(1)), frame.substr(0, hash), frame.substr(hash + 1), direction});
  }
  return lines;
}

class CommandLineTrigger : public CommandLine {
 protected:
  void SetUp() override {
    CommandLine::SetUp();
    WriteBytes(TemplateFile(), kAnswering);
  }
  fs::path CandumpLog() const {
    for (const auto& e : fs::directory_iterator(Logs()))
      if (e.path().string().ends_with(".candump.log")) return e.path();
    ADD_FAILURE() << "no candump log";
    return {};
  }
};

TEST_F(CommandLineTrigger, EachTriggerHeardIsAnsweredAtItsDelayWithItsCounter) {
  TChild run(Options(ArgsOn(kDevice, {"--kind", "slcan", "--seconds", "1.5", "--can-log", "--log-format", "candump"})));
  ASSERT_EQ(run.Wait(kEnd), 0) << run.Stderr();
  const std::vector<TRow> table = TableOf(run.Stdout());
  ASSERT_EQ(table.size(), 3u);
  const std::vector<TLogged> lines = CandumpLines(CandumpLog());
  std::vector<double> triggers;
  std::vector<TLogged> answers;
  for (const TLogged& l : lines) {
    if (l.Id == "7DF" && l.Data == "0201" && l.Direction == "R") triggers.push_back(l.Seconds);
    if (l.Id == "7E8") answers.push_back(l);
  }
  EXPECT_EQ(answers.size(), table[1].Sent);
  // Every trigger answered but those heard within the delay of the end.
  ASSERT_GE(triggers.size(), 10u);
  EXPECT_GE(answers.size() + 1, triggers.size());
  EXPECT_LE(answers.size(), triggers.size());
  for (std::size_t i = 0; i < answers.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(answers[i].Direction, "T");
    // Its trigger's time, on the adapter's clock, and the answer's
    // confirmation, on the host's: a millisecond of slack between the two.
    EXPECT_GE(answers[i].Seconds - triggers[i], 0.019);
    EXPECT_LT(answers[i].Seconds - triggers[i], i + 1 < triggers.size() ? triggers[i + 1] - triggers[i] + 0.02 : 1.0);
    char counted[3];
    std::snprintf(counted, sizeof counted, "%02X", static_cast<unsigned>(i % 16));
    EXPECT_EQ(answers[i].Data, std::string("064100") + counted);
  }
  EXPECT_GE(table[0].Sent, 10u);  // the periodic frame went on
  EXPECT_EQ(table[2].Sent, 0u);
}

TEST_F(CommandLineTrigger, AScriptWaitsForAFrameHeardAndAsksForFrames) {
  const fs::path control = dir.Path() / "script";
  WriteBytes(control, "wait 7DF#0209 5000\nsend 2 3\nwait 123#45 100\nstop\n");
  TChild run(Options(ArgsOn(kDevice, {"--kind", "slcan", "--seconds", "30", "--can-log", "--log-format", "candump",
                                      "--control", control.string()})));
  ASSERT_EQ(run.Wait(kEnd), 0) << run.Stderr();
  const std::string err = run.Stderr();
  EXPECT_TRUE(Contains(err, kName + ": control line 1: heard (")) << err;
  EXPECT_TRUE(Contains(err, ") Virtual_adapter 7DF#0209, ")) << err;
  EXPECT_TRUE(Contains(err, kName + ": control line 3: nothing that matches 123#45 was heard within 100 ms\n")) << err;
  // Frame 2, switched off, went three times, 30 ms apart at least, and no more.
  const std::vector<TRow> table = TableOf(run.Stdout());
  ASSERT_EQ(table.size(), 3u);
  EXPECT_EQ(table[2].Sent, 3u);
  EXPECT_EQ(table[2].Enabled, "0");
  std::vector<double> sent;
  for (const TLogged& l : CandumpLines(CandumpLog()))
    if (l.Id == "200") sent.push_back(l.Seconds);
  ASSERT_EQ(sent.size(), 3u);
  EXPECT_GT(sent[1] - sent[0], 0.030);
  EXPECT_GT(sent[2] - sent[1], 0.030);
}

TEST_F(CommandLineTrigger, APortThatCannotHearRefusesTheTemplateNamingTheFrame) {
  StartEmulator({.Kind = TAdapterKind::Ostrik});
  TChild run(Options(Args({"--seconds", "1"})));
  EXPECT_EQ(run.Wait(kEnd), 2);
  EXPECT_EQ(run.Stderr(), kName + ": Template " + TemplateFile().string() +
                              ", line 9: the frame with identifier 7E8h answers or follows what is heard on the bus, "
                              "but an Ostrik adapter hears nothing of the bus: triggers, absences and frames that "
                              "follow others need an slcan adapter or a SocketCAN interface (such as can0); choose "
                              "such a port, or untick the frame.\n");
  EXPECT_TRUE(emulator->Frames().empty()) << "the adapter was spoken to";
}

}  // namespace
