// Frames that answer what a run hears, through the real programs: the
// virtual slcan adapter's other node sends the triggers, and the run's CAN
// log (candump, with directions) shows each answer after its trigger, at
// its delay, its counter one step further each time, as many as the table
// counts; a script waits for a frame heard and goes on; a frame asked for
// goes as often as asked; a port that cannot hear is refused at the start.

#include <map>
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
  // Each answer answers the oldest trigger not answered yet, 20 ms or a
  // little more after it (its time on the adapter's clock, the answer's
  // confirmation on the host's: a millisecond of slack between the two).
  // Triggers heard before the run reached Exchange, while the adapter was
  // brought up, go unanswered, and so may the last, within its delay of
  // the end.
  std::vector<double> owed;
  int triggers = 0, answers = 0;
  for (const TLogged& l : CandumpLines(CandumpLog())) {
    if (l.Id == "7DF" && l.Data == "0201" && l.Direction == "R") {
      ++triggers;
      owed.push_back(l.Seconds);
    }
    if (l.Id != "7E8") continue;
    SCOPED_TRACE(answers);
    EXPECT_EQ(l.Direction, "T");
    while (answers == 0 && !owed.empty() && owed.front() < l.Seconds - 0.045) owed.erase(owed.begin());
    ASSERT_FALSE(owed.empty()) << "an answer with no trigger before it";
    EXPECT_GE(l.Seconds - owed.front(), 0.019);
    EXPECT_LT(l.Seconds - owed.front(), 0.045);
    owed.erase(owed.begin());
    char counted[3];
    std::snprintf(counted, sizeof counted, "%02X", static_cast<unsigned>(answers % 16));
    EXPECT_EQ(l.Data, std::string("064100") + counted);
    ++answers;
  }
  EXPECT_LE(owed.size(), 1u);
  EXPECT_GE(answers, 10);
  EXPECT_LE(triggers - answers, 3);
  EXPECT_EQ(static_cast<uint32_t>(answers), table[1].Sent);
  EXPECT_GE(table[0].Sent, 10u);  // the periodic frame went on
  EXPECT_EQ(table[2].Sent, 0u);
}

TEST_F(CommandLineTrigger, AScriptWaitsForAFrameHeardAndAsksForFrames) {
  const fs::path control = dir.Path() / "script";
  // The first send is asked for before the run reaches Exchange: it goes
  // all the same, once the frames can.
  WriteBytes(control, "send 2\nwait 7DF#0209 5000\nsend 2 3\nwait 123#45 100\nstop\n");
  TChild run(Options(ArgsOn(kDevice, {"--kind", "slcan", "--seconds", "30", "--can-log", "--log-format", "candump",
                                      "--control", control.string()})));
  ASSERT_EQ(run.Wait(kEnd), 0) << run.Stderr();
  const std::string err = run.Stderr();
  EXPECT_TRUE(Contains(err, kName + ": control line 2: heard (")) << err;
  EXPECT_TRUE(Contains(err, ") Virtual_adapter 7DF#0209, ")) << err;
  EXPECT_TRUE(Contains(err, kName + ": control line 4: nothing that matches 123#45 was heard within 100 ms\n")) << err;
  // Frame 2, switched off, went once and then three times at its period of
  // 30 ms (the log's times are the confirmations'), and no more.
  const std::vector<TRow> table = TableOf(run.Stdout());
  ASSERT_EQ(table.size(), 3u);
  EXPECT_EQ(table[2].Sent, 4u);
  EXPECT_EQ(table[2].Enabled, "0");
  std::vector<double> sent;
  for (const TLogged& l : CandumpLines(CandumpLog()))
    if (l.Id == "200") sent.push_back(l.Seconds);
  ASSERT_EQ(sent.size(), 4u);
  EXPECT_GT(sent[2] - sent[1], 0.025);
  EXPECT_GT(sent[3] - sent[2], 0.025);
}

// The other node sends EngineData with ThrottlePos at 42.5 % every 30 ms
// and at 80 % every 70 ms; the run's DashRequest follows it into its
// Brightness (0.5 % a bit where ThrottlePos has 0.1 %), and the 29-bit frame
// its first two bytes.  canmatrix reads every DashRequest sent as the
// Brightness of the last EngineData heard before it.
TEST_F(CommandLineTrigger, CanmatrixReadsTheFollowedSignalsAsTheyWereHeard) {
  const fs::path dbc = kSourceDir / "tests" / "database" / "fixtures" / "powertrain.dbc";
  std::string follower = "1 0013 00000300 00 00 0C";
  follower.resize(39, ' ');
  follower += " follow=EngineData.ThrottlePos@Brightness message=DashRequest database=" + dbc.string();
  std::string bytes = "1 0018 98FEF100 EE EE EE";
  bytes.resize(39, ' ');
  WriteBytes(TemplateFile(), "Gateway\r\n500000\r\n4\r\n2\r\n238\r\n393\r\n100\r\n100\r\n" + follower + "\r\n" +
                                 bytes + " follow=100:4-5@1\r\n");
  const std::map<std::string, std::string> sent = {{"00000000901A0000", "42.5"}, {"0000000000320000", "80"}};
  TChild run(Options(ArgsOn("Virtual adapter --bus-frame 100#00000000901A0000/30 --bus-frame 100#0000000000320000/70",
                            {"--kind", "slcan", "--seconds", "1.2", "--can-log", "--log-format", "candump"})));
  ASSERT_EQ(run.Wait(kEnd), 0) << run.Stderr();
  std::vector<std::string> samples;
  // The last two EngineData heard: a frame heard while a DashRequest was
  // going out (its confirmation awaited) may stand before it in the log.
  std::string heard, before;
  double heardAt = 0;
  std::map<std::string, int> followed;
  for (const TLogged& l : CandumpLines(CandumpLog())) {
    if (l.Id == "100" && l.Direction == "R") {
      before = heard;
      heard = l.Data;
      heardAt = l.Seconds;
      samples.push_back("EngineData:" + l.Data + ":ThrottlePos=" + sent.at(l.Data));
    } else if (l.Id == "300" && !heard.empty()) {
      // Brightness's raw byte for 42.5 % is 55h, for 80 % A0h.
      const bool late = l.Seconds - heardAt < 0.005 && !before.empty() && sent.at(before) != sent.at(heard) &&
                        l.Data.substr(2, 2) == (sent.at(before) == "80" ? "A0" : "55");
      const std::string value = sent.at(late ? before : heard);
      samples.push_back("DashRequest:" + l.Data + ":Brightness=" + value);
      ++followed[value];
    } else if (l.Id == "18FEF100") {
      const bool late = l.Seconds - heardAt < 0.005 && !before.empty();
      const std::string last = heard.empty() ? "EEEEEE" : "EE" + heard.substr(8, 4);
      if (!late || l.Data != "EE" + before.substr(8, 4)) {
        EXPECT_EQ(l.Data, last) << "the bytes of the last frame heard";
      }
    }
  }
  EXPECT_GE(followed["42.5"], 3);
  EXPECT_GE(followed["80"], 3);
#ifdef PELLARIN_PYTHON3
  std::vector<std::string> argv = {PELLARIN_PYTHON3, (kSourceDir / "tests" / "database" / "template_witness.py").string(),
                                   dbc.string(), TemplateFile().string()};
  argv.insert(argv.end(), samples.begin(), samples.end());
  TChild witness(Options(argv));
  EXPECT_EQ(witness.Wait(kEnd), 0) << witness.Stdout() << witness.Stderr();
#else
  ADD_FAILURE() << "python3 is missing: scripts/install-deps installs it with python3-canmatrix";
#endif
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
