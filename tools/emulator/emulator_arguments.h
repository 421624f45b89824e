#pragma once
// The command line of pellarin-emu, as its usage (usage.txt) gives it.
// Codes for --never-echo are hexadecimal, with or without a trailing h;
// letters for --bel-to are slcan command letters; a --bus-frame is a frame
// in candump's form (123#1122, 12345678#, 123#R2) and its period.

#include <string>
#include <vector>

#include "emulator_options.h"

struct TEmulatorCommandLine {
  TEmulatorOptions Options;
  std::string RecordPath;  // empty: the recording goes to standard output
  std::string LinkPath;    // a stable name for the device while it lasts; empty: none
  std::string ReplayPath;  // the recording whose frames Options.Replay holds
  bool Help = false;
  // What the options' files gave, for standard error: a replay's frames
  // and what of its recording was left out.
  std::vector<std::string> Notes;
};

// What --help prints, from usage.txt.
std::string EmulatorUsage();

// The arguments after the program name; false with a message in `error`.
bool ParseEmulatorArguments(const std::vector<std::string>& arguments, TEmulatorCommandLine& line,
                            std::string& error);
