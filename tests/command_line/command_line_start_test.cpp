// The program's first words: what it says to arguments it does not take,
// with --headless or without, and to a window start without a display.

#include "command_line_fixture.h"

namespace {

// Typed over ssh as a new user would: a mistyped option, an option of the
// window's that is not one, and a window with no display to show it on
// are each told, before anything starts.
TEST_F(CommandLine, ArgumentsTheProgramDoesNotTakeAndAWindowWithoutADisplayAreRefusedWithWhatToDo) {
  const std::string synopsis = "usage: pellarin --headless --port PORT --template FILE";
  const struct {
    const char* name;
    std::vector<std::string> args;
    std::optional<std::string> display;
    int status;
    std::vector<std::string> said;
  } cases[] = {
      {"a mistyped --headless", {"--headles"}, std::nullopt, 2, {"pellarin: unknown option '--headles'\n", synopsis}},
      {"the same with a display", {"--headles"}, ":99", 2, {"pellarin: unknown option '--headles'\n", synopsis}},
      {"a file name", {"bench.ini"}, ":99", 2, {"pellarin: unexpected argument 'bench.ini'\n", synopsis}},
      {"an unknown option of a run", {"--headless", "--speed", "1"}, std::nullopt, 2,
       {"pellarin: unknown option '--speed'\n", synopsis}},
      {"an option of a run without --headless", {"--port", "x"}, ":99", 2,
       {"pellarin: --port is for runs without a window: add --headless"}},
      {"no display", {}, std::nullopt, 1,
       {"pellarin: there is no display to show the window on: DISPLAY and WAYLAND_DISPLAY are both empty.\n",
        "pellarin --headless --port PORT --template FILE", "xvfb-run -a pellarin"}},
  };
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

}  // namespace
