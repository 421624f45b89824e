// The window started from a terminal or a session: the signals with which
// they end a program close it as the operator's close does, so the
// settings and the template are written and a run is shut down.

#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "child_process.h"
#include "test_dir.h"

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

const std::string kProgram = PELLARIN_PROGRAM;
const fs::path kSourceDir = PELLARIN_SOURCE_DIR;

// The signals the program catches, from /proc/<pid>/status.
uint64_t CaughtSignals(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  while (std::getline(in, line))
    if (line.rfind("SigCgt:", 0) == 0) return std::stoull(line.substr(7), nullptr, 16);
  return 0;
}

bool Catches(pid_t pid, int signal) { return (CaughtSignals(pid) >> (signal - 1)) & 1u; }

struct TSignalCase {
  const char* Name;
  std::vector<int> Ignored;  // at start, as nohup leaves SIGHUP
  std::vector<int> Sent;     // in this order
  bool EndsBySent;           // else a SIGTERM afterwards ends it
};

void PrintTo(const TSignalCase& c, std::ostream* out) { *out << c.Name; }

class WindowSignals : public ::testing::TestWithParam<TSignalCase> {
 protected:
  // The program in a folder of its own, without a settings file: the close
  // writes one.
  void SetUp() override {
    const std::string layOut = "'" + (kSourceDir / "scripts" / "lay-out-program-folder").string() + "' '" +
                               dir.Path().string() + "'";
    ASSERT_EQ(std::system(layOut.c_str()), 0);
    fs::remove(dir.Path() / "orvane.set");
    fs::copy_file(kProgram, dir.Path() / "pellarin");
  }
  TTestDir dir;
};

TEST_P(WindowSignals, EndTheWindowAsTheOperatorsCloseDoes) {
  const TSignalCase& c = GetParam();
  TChildOptions options{.Argv = {(dir.Path() / "pellarin").string()}};
  options.Env.push_back({"QT_QPA_PLATFORM", "offscreen"});
  options.IgnoredSignals = c.Ignored;
  TChild child(options);
  // Up and listening once it catches SIGTERM, which it always does.
  const auto end = std::chrono::steady_clock::now() + 30s;
  while (!Catches(child.Pid(), SIGTERM) && std::chrono::steady_clock::now() < end)
    std::this_thread::sleep_for(10ms);
  ASSERT_TRUE(Catches(child.Pid(), SIGTERM)) << child.Stderr();
  for (const int s : c.Ignored) EXPECT_FALSE(Catches(child.Pid(), s)) << "signal " << s << " is taken up again";

  for (const int s : c.Sent) child.Signal(s);
  if (!c.EndsBySent) {
    std::this_thread::sleep_for(500ms);
    ASSERT_TRUE(child.Running()) << "an ignored signal ended the window";
    child.Signal(SIGTERM);
  }
  EXPECT_EQ(child.Wait(60s), 0) << child.Stderr();
  EXPECT_TRUE(fs::exists(dir.Path() / "orvane.set")) << "the close did not write the settings";
}

INSTANTIATE_TEST_SUITE_P(
    Program, WindowSignals,
    ::testing::Values(TSignalCase{"TerminalClosed", {}, {SIGHUP}, true},
                      TSignalCase{"TerminalClosedTwiceAtOnce", {}, {SIGHUP, SIGHUP}, true},
                      TSignalCase{"CtrlC", {}, {SIGINT}, true}, TSignalCase{"SessionEnds", {}, {SIGTERM}, true},
                      TSignalCase{"NohupKeepsSighupIgnored", {SIGHUP}, {SIGHUP}, false}),
    [](const auto& info) { return info.param.Name; });

}  // namespace
