#pragma once
// The two programs that run the command line: pellarin, the window's
// program, where --headless asks for a run, and pellarin-cli, which runs
// nothing else and so links neither Qt nor X.  They share every option,
// output and exit status; only the name that their messages begin with and
// that their usage shows is each one's own.

#include <string>

struct TCommandLineProgram {
  const char* Name;      // what every message begins with and the usage names
  const char* RunWords;  // what a run's arguments begin with in the usage
  const char* About;     // a paragraph of the usage of this program alone, or ""
};

// Each program's paragraph of the usage (headless/usage_about_*.txt,
// compiled in by the build).
extern const char kWindowProgramAbout[];
extern const char kCliProgramAbout[];

inline constexpr TCommandLineProgram kWindowProgram{"pellarin", "--headless ", kWindowProgramAbout};
inline constexpr TCommandLineProgram kCliProgram{"pellarin-cli", "", kCliProgramAbout};

// Set once by main() before anything is printed; pellarin until then.
void UseCommandLineProgram(const TCommandLineProgram& program);
const TCommandLineProgram& CommandLineProgram();

// "<program>: <message>": the form of every message on standard error.
std::string Said(const std::string& message);
// Said(message) and a line's end, on standard error.
void Say(const std::string& message);
