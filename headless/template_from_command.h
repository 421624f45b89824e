#pragma once
// The command line that makes a template from a recording of a bus or from
// a CAN database:
//   pellarin --template-from RECORDING [--bit-rate N] [--received-only] > TEMPLATES/7.ini
//   pellarin --template-from DATABASE.dbc [--node NAME] [--message NAME]... [--bit-rate N] > TEMPLATES/8.ini
// Which of the two the file is, its name or its first word tells
// (dbc_sniff.h).  The template goes to standard output, notes on standard
// error say what it holds, what was chosen and what was left out; a file
// that cannot be read writes nothing.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

struct TTemplateFromOptions {
  bool Help = false;
  bool Version = false;
  std::string RecordingPath;  // the recording, or the database
  std::optional<uint32_t> BitRate;
  std::optional<std::string> Node;  // a database's node whose messages are sent
  std::vector<std::string> Messages;  // a database's messages sent too (rest_bus.h)
  bool ReceivedOnly = false;        // a recording's frames marked received (or not marked) only
};

// True when the arguments ask for a template from a recording.
bool WantsTemplateFrom(const std::vector<std::string>& arguments);

// Reads the arguments; false with a message in error when they do not
// make one.  "--name value" and "--name=value" are both taken; --headless
// is allowed (it runs without a window either way).
bool ParseTemplateFromOptions(const std::vector<std::string>& arguments, TTemplateFromOptions& options,
                              std::string& error);

// Makes the template and returns the exit status: 0 written, 2 a usage
// error or a file that cannot be read (or a node or message that is not
// there, no message or too many to send) (nothing written), 1 when
// standard output did not take it whole.
int RunTemplateFrom(const std::vector<std::string>& arguments);
