#include "usage.h"

#include <cstdio>

#include "command_line_program.h"
#include "usage_layout.h"

// headless/usage.txt, compiled in by the build.
extern const char kCommandLineUsage[];

std::string Usage() {
  const TCommandLineProgram& program = CommandLineProgram();
  return LaidOutUsage(program.Name, program.RunWords, kCommandLineUsage, program.About);
}

std::string UsageSynopsis() {
  const TCommandLineProgram& program = CommandLineProgram();
  return LaidOutSynopsis(program.Name, program.RunWords, kCommandLineUsage);
}

void PrintUsageError(const std::string& message) {
  std::fprintf(stderr, "%s\n%s", Said(message).c_str(), UsageSynopsis().c_str());
}

int PrintHelpOrVersion(bool help) {
  const std::string text = help ? Usage() : std::string(CommandLineProgram().Name) + " " + PELLARIN_VERSION + "\n";
  std::fputs(text.c_str(), stdout);
  return 0;
}
