// What a run of kind slcan hears, through the real programs: the virtual
// adapter's other nodes in the CAN log beside the run's own frames, each
// with its direction as python-can reads it in the candump log and in the
// ASC file; and a recording a run made becoming that bus's rest-bus with
// --template-from, with and without --received-only.

#include <map>
#include <sstream>

#include "command_line_fixture.h"

namespace {

const fs::path kReader = fs::path(PELLARIN_SOURCE_DIR) / "tests/logs/can_log_reader.py";

// The other nodes: an 11-bit frame every 10 ms, a 29-bit one every 20 ms,
// a remote request every 50 ms.
const std::string kOtherNodes =
    "Virtual adapter --bus-frame 321#AABB/10 --bus-frame 18FEF100#0102030405060708/20 --bus-frame 456#R2/50";

// One frame as python-can read it (can_log_reader.py).
struct TRead {
  std::string Direction, Id, Form, Kind;
  int Length = 0;
  std::string Data;
};

class CommandLineReceive : public CommandLine {
 protected:
  // A run on the virtual adapter with its other nodes, CLOG in `format`;
  // its table.
  std::string Run(const std::string& format, const char* seconds = "1.5") {
    TChild run(Options(ArgsOn(kOtherNodes, {"--kind", "slcan", "--seconds", seconds, "--can-log", "--log-format", format})));
    EXPECT_EQ(run.Wait(kEnd), 0) << run.Stderr();
    return run.Stdout();
  }
  fs::path TheLog(const std::string& extension) const {
    std::vector<fs::path> found;
    for (const auto& e : fs::directory_iterator(Logs()))
      if (e.path().extension() == extension) found.push_back(e.path());
    EXPECT_EQ(found.size(), 1u);
    return found.empty() ? fs::path() : found[0];
  }
  // What python-can reads in the log.
  static std::vector<TRead> PythonCanReads(const fs::path& log) {
#ifdef PELLARIN_PYTHON3
    TChild reader(Options({PELLARIN_PYTHON3, kReader.string(), log.string()}));
    EXPECT_EQ(reader.Wait(kEnd), 0) << reader.Stderr();
    std::vector<TRead> frames;
    std::istringstream lines(reader.Stdout());
    for (TRead r; lines >> r.Direction >> r.Id >> r.Form >> r.Kind >> r.Length >> r.Data;) frames.push_back(r);
    return frames;
#else
    ADD_FAILURE() << "python3 is missing: scripts/install-deps installs it with python3-can";
    return {};
#endif
  }
};

TEST_F(CommandLineReceive, PythonCanReadsTheHeardAndTheSentFramesOfTheCanLogWithTheirDirections) {
  for (const char* format : {"candump", "asc"}) {
    SCOPED_TRACE(format);
    fs::remove_all(Logs());
    fs::create_directory(Logs());
    const std::vector<TRow> rows = TableOf(Run(format));
    ASSERT_EQ(rows.size(), 3u);
    const std::vector<TRead> frames = PythonCanReads(TheLog(std::string(".") + (format[0] == 'a' ? "asc" : "log")));
    std::map<std::string, int> count;
    for (const TRead& f : frames) {
      ++count[f.Direction + " " + f.Id];
      if (f.Id == "321") EXPECT_EQ(f.Direction + f.Form + f.Kind + f.Data, "RSDAABB");
      else if (f.Id == "18FEF100") EXPECT_EQ(f.Direction + f.Form + f.Kind + f.Data, "RED0102030405060708");
      else if (f.Id == "456") EXPECT_EQ(f.Direction + f.Form + f.Kind + std::to_string(f.Length), "RSQ2");
      else if (f.Id == "123") EXPECT_EQ(f.Direction + f.Form + f.Kind + f.Data, "TSD112233");
      else if (f.Id == "12345") EXPECT_EQ(f.Direction + f.Form + f.Kind + f.Data, "TEDDEADBEEF");
      else ADD_FAILURE() << "a frame of nobody: " << f.Direction << " " << f.Id;
    }
    EXPECT_EQ(count["T 123"], static_cast<int>(rows[0].Sent));
    EXPECT_EQ(count["T 12345"], static_cast<int>(rows[1].Sent));
    EXPECT_GT(count["R 321"], 50);
    EXPECT_NEAR(count["R 18FEF100"], count["R 321"] / 2.0, 3);
    EXPECT_NEAR(count["R 456"], count["R 321"] / 5.0, 3);
  }
}

TEST_F(CommandLineReceive, ARecordingARunMadeBecomesTheRestBusOfTheFramesItHeard) {
  Run("candump", "2");
  const fs::path log = TheLog(".log");
  const auto make = [&](std::vector<std::string> extra) {
    std::vector<std::string> args = {"--template-from", log.string()};
    args.insert(args.end(), extra.begin(), extra.end());
    TChild made(Options(RunCommand(args)));
    EXPECT_EQ(made.Wait(kEnd), 0) << made.Stderr();
    return std::make_pair(made.Stdout(), made.Stderr());
  };
  // The identifiers of a template's frame lines: "1 0009 00000321 AA BB ...".
  const auto ids = [](const std::string& text) {
    std::vector<std::string> found;
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);)
      if (line.size() > 15 && (line[0] == '0' || line[0] == '1') && line[1] == ' ' && line[6] == ' ')
        found.push_back(line.substr(7, 8));
    return found;
  };
  const auto [both, bothSaid] = make({});
  EXPECT_EQ(ids(both), (std::vector<std::string>{"00000123", "00000321", "80012345", "98FEF100"})) << both;
  const auto [received, receivedSaid] = make({"--received-only"});
  EXPECT_EQ(ids(received), (std::vector<std::string>{"00000321", "98FEF100"})) << received;
  EXPECT_TRUE(Contains(receivedSaid, " frames marked sent")) << receivedSaid;
  EXPECT_TRUE(Contains(receivedSaid, " remote frames")) << receivedSaid;
  EXPECT_TRUE(Contains(received, " 98FEF100 01 02 03 04 05 06 07 08 ")) << received;
}

TEST_F(CommandLineReceive, TheReceivedOnlyOptionIsForARecording) {
  WriteBytes(dir.Path() / "bus.dbc", "VERSION \"\"\nBU_: A\nBO_ 256 M: 8 A\n");
  TChild made(Options(RunCommand({"--template-from", (dir.Path() / "bus.dbc").string(), "--received-only"})));
  EXPECT_EQ(made.Wait(kEnd), 2);
  EXPECT_TRUE(Contains(made.Stderr(), "'--received-only' is for a recording")) << made.Stderr();
}

}  // namespace

// What an slcan adapter lost before its frames reached the program (its F
// flags tell an overrun) is lost all the same: the summary says it, and a
// run with a receive file ends with the status that says so.
TEST_F(CommandLineReceive, WhatTheAdapterLostIsSaidAndCounted) {
  const fs::path file = dir.Path() / "heard.log";
  TChild run(Options(ArgsOn("Virtual adapter --bus-frame 321#AABB/10 --status-flags 08",
                            {"--kind", "slcan", "--seconds", "2.5", "--receive", file.string()})));
  EXPECT_EQ(run.Wait(kEnd), 3) << run.Stderr();
  EXPECT_TRUE(Contains(run.Stderr(), " at the port (overruns, lines that were no frames))")) << run.Stderr();
  EXPECT_TRUE(Contains(run.Stderr(), "frames of the bus are missing from the receive file")) << run.Stderr();
}
