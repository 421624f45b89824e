#pragma once
// The command line of pellarin-emu:
//   [--kind ostrik|varnel|slcan] [--line-model] [--silent] [--never-echo 53,60]
//   [--foreign N] [--zero-reply] [--echo-delay MS] [--babble]
//   [--hang-up-after N] [--every-nth N] [--seed N] [--record FILE]
//   [--link PATH] [--replies z|cr|none] [--bel-to O,S,t] [--bel-every N]
//   [--bus-frame ID#DATA/MS]... [--replay RECORDING] [--replay-loops N]
//   [--time-stamps] [--stamp-start MS] [--status-flags HEX]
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

extern const char* const kEmulatorUsage;

// The arguments after the program name; false with a message in `error`.
bool ParseEmulatorArguments(const std::vector<std::string>& arguments, TEmulatorCommandLine& line,
                            std::string& error);
