#pragma once
// What keeps the window from starting, found before Qt is asked for
// anything: arguments the window would pass over (an option of the command
// line without --headless, a mistyped one), and no display to show it on,
// where Qt would abort with a core dump.

#include <optional>
#include <string>
#include <vector>

// nullopt when the window may start; else the exit status, the reason
// printed on standard error (2 for an argument, with the usage; 1 for no
// display, naming pellarin --headless).
std::optional<int> RefuseWindowStart(const std::vector<std::string>& arguments);
