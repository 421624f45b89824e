#pragma once
// What the signal table shows of a frame: its message's signals as the
// frame's data stand, each with its value, raw value, range, named values
// and whether it may be set there (frame_signals.h).  Plain text, no
// widgets, so that it can be checked alone.

#include <string>
#include <vector>

#include "frame_content.h"
#include "signal_entry.h"
#include "template_databases.h"

struct TSignalRow {
  std::string Name;
  std::string Value;      // the physical value with its unit: "3200.00 rpm"
  std::string EditText;   // the physical value as an editor starts with it: "3200.00"
  std::string Raw;        // "12800"
  std::string Range;      // "0 to 16383.75 rpm", "none"
  std::vector<std::string> Names;  // the value table's names, "" when it has none
  int NameIndex = -1;     // the name the raw value has, or -1
  std::string Tip;        // the comment, the signal's place and scaling
  std::string Lock;       // "" when it may be set; else why not, after its name
  bool operator==(const TSignalRow&) const = default;
};

struct TSignalView {
  int Frame = -1;          // the row of the grid, -1 for none
  std::string Header;      // "Frame 0: EngineData (100h) of powertrain.dbc"
  std::vector<TSignalRow> Rows;
  bool operator==(const TSignalView&) const = default;
};

// The view of frame k: its bound message's signals in the content, or a
// header that says why there are none.
TSignalView SignalViewOf(int k, const TBoundMessage& bound, const TFrameContent& content);

// What the table says after a value was set: "ThrottlePos is 33.3 %" and,
// when rounded, what was typed and the resolution.
std::string SetText(const TDbcSignal& signal, const TSignalEntry& entry, const std::string& typed);
