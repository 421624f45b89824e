#include "window_start.h"

#include <cstdio>
#include <cstdlib>

#include "headless_options.h"
#include "quoted_text.h"
#include "usage.h"

namespace {

bool Set(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr && *value != '\0';
}

// A platform named for Qt by hand (offscreen, vnc) needs neither.
bool HasDisplay() { return Set("DISPLAY") || Set("WAYLAND_DISPLAY") || Set("QT_QPA_PLATFORM"); }

constexpr const char* kNoDisplay =
    "pellarin: there is no display to show the window on: DISPLAY and WAYLAND_DISPLAY are both empty.\n"
    "Without a window, from the command line:\n"
    "  pellarin --headless --port PORT --template FILE   (pellarin --help shows every option)\n"
    "With a window: ssh -X, or on a virtual display: xvfb-run -a pellarin\n";

}  // namespace

std::optional<int> RefuseWindowStart(const std::vector<std::string>& arguments) {
  if (const auto option = OptionWithoutHeadless(arguments)) {
    std::fprintf(stderr, "pellarin: %s is for runs without a window: add --headless (pellarin --help shows the usage)\n",
                 option->c_str());
    return 2;
  }
  // The window takes no arguments at all.
  if (!arguments.empty()) {
    const std::string& first = arguments.front();
    PrintUsageError((first.rfind('-', 0) == 0 ? "unknown option '" : "unexpected argument '") + EscapedText(first) +
                    "'");
    return 2;
  }
  if (!HasDisplay()) {
    std::fputs(kNoDisplay, stderr);
    return 1;
  }
  return std::nullopt;
}
