#pragma once
// What the bus view shows of what it heard: the frames whose identifier
// passes a filter in candump's syntax (bus_filter.h), of a direction, and
// of messages whose name holds a text.  The table and the trace show
// through the same filter; the status line counts the whole bus.

#include <string>
#include <string_view>

#include "bus_filter.h"

enum class TDirectionChoice : uint8_t { Both, Rx, Tx };

struct TBusViewFilter {
  TBusFilter Ids;  // every frame unless one was given
  TDirectionChoice Direction = TDirectionChoice::Both;
  // Part of the message's name, in any letter case; "" takes every frame,
  // also those of no message.
  std::string Name;

  // messageName: the frame's message in the databases, or "".
  bool Passes(const TBusFrame& frame, std::string_view messageName) const;
  bool PassesAll() const { return Ids.PassesAll() && Direction == TDirectionChoice::Both && Name.empty(); }
};
