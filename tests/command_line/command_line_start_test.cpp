// The program's first words: what it says to arguments it does not take,
// with --headless or without; the window's program also to a window start
// without a display, while pellarin-cli, which has no window, takes a run's
// options as they come.

#include "command_line_fixture.h"

namespace {

struct TStartCase {
  const char* name;
  std::vector<std::string> args;
  std::optional<std::string> display;
  int status;
  std::vector<std::string> said;
};

class ProgramStart : public CommandLine {
 protected:
  void ExpectStarts(const std::vector<TStartCase>& cases) const {
    for (const auto& c : cases) {
      SCOPED_TRACE(c.name);
      std::vector<std::string> argv = c.args;
      argv.insert(argv.begin(), kProgram);
      TChildOptions options = Options(argv);
      if (c.display) options.Env.push_back({"DISPLAY", c.display});
      TChild child(options);
      EXPECT_EQ(child.Wait(kEnd), c.status) << child.Stderr();
      for (const std::string& text : c.said) EXPECT_TRUE(Contains(child.Stderr(), text)) << child.Stderr();
      EXPECT_EQ(child.Stdout(), "");
    }
  }
};

// Typed over ssh as a new user would: a mistyped option and an option no
// run takes are each told, with the usage, before anything starts.
TEST_F(ProgramStart, ArgumentsTheProgramDoesNotTakeAreRefusedWithTheUsage) {
  ExpectStarts({
      {"a mistyped --headless", {"--headles"}, std::nullopt, 2, {kName + ": unknown option '--headles'\n", SynopsisHead()}},
      {"an unknown option of a run", {"--headless", "--speed", "1"}, std::nullopt, 2,
       {kName + ": unknown option '--speed'\n", SynopsisHead()}},
  });
}

class WindowProgramStart : public ProgramStart {
 protected:
  void SetUp() override {
    if (!kIsWindowProgram) GTEST_SKIP() << "for the window's program";
    CommandLine::SetUp();
  }
};

// The window takes no arguments, and needs a display: either mistake is
// told with what to do instead.
TEST_F(WindowProgramStart, ArgumentsTheWindowDoesNotTakeAndAWindowWithoutADisplayAreRefusedWithWhatToDo) {
  ExpectStarts({
      {"a mistyped --headless with a display", {"--headles"}, ":99", 2,
       {"pellarin: unknown option '--headles'\n", SynopsisHead()}},
      {"a file name", {"bench.ini"}, ":99", 2, {"pellarin: unexpected argument 'bench.ini'\n", SynopsisHead()}},
      {"an option of a run without --headless", {"--port", "x"}, ":99", 2,
       {"pellarin: --port is for runs without a window: add --headless"}},
      {"no display", {}, std::nullopt, 1,
       {"pellarin: there is no display to show the window on: DISPLAY and WAYLAND_DISPLAY are both empty.\n",
        "pellarin --headless --port PORT --template FILE", "xvfb-run -a pellarin"}},
  });
}

class CliProgramStart : public ProgramStart {
 protected:
  void SetUp() override {
    if (kIsWindowProgram) GTEST_SKIP() << "for pellarin-cli";
    CommandLine::SetUp();
  }
};

// pellarin-cli has nothing but the command line: without arguments, or
// with a run's options and no --headless, it asks for what a run lacks,
// display or none.
TEST_F(CliProgramStart, WithoutArgumentsOrHeadlessItAsksForWhatARunLacks) {
  ExpectStarts({
      {"no arguments", {}, std::nullopt, 2, {kName + ": --port is missing\n", SynopsisHead()}},
      {"no arguments with a display", {}, ":99", 2, {kName + ": --port is missing\n", SynopsisHead()}},
      {"a run's option without --headless",
       {"--port", "x"},
       ":99",
       2,
       {kName + ": --template is missing (or --receive FILE, for a run that only listens)\n"}},
      {"a file name", {"bench.ini"}, std::nullopt, 2, {kName + ": unknown option 'bench.ini'\n", SynopsisHead()}},
  });
}

}  // namespace
