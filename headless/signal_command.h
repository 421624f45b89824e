#pragma once
// The control lines that set a signal of a frame made from a CAN database:
//   signal N NAME VALUE         signal NAME of frame N
//   signal MESSAGE NAME VALUE   the same, the frame named by its message
// VALUE is a physical value (1234.5, -40, 1e3) or a name of the signal's
// value table, which may hold blanks ("signal 2 Gear Not available"): it is
// the rest of the line.  The frame's binding (database_binding.h) names its
// message; the signal's bits are set as the window's signal table sets
// them (frame_signals.h), the frame stored whole (StoreFrame), so that it
// goes out changed from its next transmission, as after a data line.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "link_block.h"
#include "template_databases.h"

struct TSignalCommand {
  std::optional<int> Frame;  // N; else Message names the frame
  std::string Message;
  std::string Signal;
  std::string Value;
  bool operator==(const TSignalCommand&) const = default;
};

// True when the line's first word is "signal".
bool IsSignalLine(std::string_view line);

// Reads a signal line (without its line end; a CR at its end is dropped).
// Returns "" with the command, or what is wrong as a phrase that follows
// "control line N: " in a message.
std::string ReadSignalLine(std::string_view line, TSignalCommand& command);

// The frames a run's signal lines may set: each frame's tail, which holds
// its binding, and the databases the bindings name.
struct TSignalFrames {
  std::vector<std::string> Tails;
  TTemplateDatabases* Databases = nullptr;
};

// The frames of a template as a run's signal lines find them.
TSignalFrames SignalFramesOf(const std::vector<TTemplateFrame>& frames, TTemplateDatabases& databases);

// Sets the signal in the frame's slot.  Returns "" or what is wrong (no
// such frame or message, a frame bound to no message, a database that
// cannot be read, no such signal, a signal that cannot be set there, a
// value refused), and then nothing has changed.
std::string ApplySignalCommand(TLinkBlock& block, TSignalFrames& frames, const TSignalCommand& command);
