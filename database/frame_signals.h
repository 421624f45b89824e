#pragma once
// A message's signals in the data of a frame that is sent as that message:
// which of them may be set there, and a value set, bits and all.  The
// window's signal table and the command line's signal lines both set
// signals here, so that a value means the same wherever it is typed.
//
// A signal may be set when the codec can write it, the frame's data reach
// all of its bits, the multiplexing puts it in the frame as the data stand
// (multiplexing.h), and no counter or checksum rule of the frame writes
// any of its bits: those the worker computes for every transmission, so a
// value set there would never reach the wire.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "dbc_model.h"
#include "frame_rules.h"
#include "signal_entry.h"

// "" when signal `index` of the message may be set in the data; otherwise
// why not, as a phrase that follows the signal's name ("is not in the frame
// while MuxId is 1: it is sent when MuxId is 0").
std::string SignalLock(const TDbcMessage& message, std::size_t index, const uint8_t* data, std::size_t length,
                       const TFrameRules& rules);

// Whether a rule of the frame writes some bit of the signal.
bool RuleWritesSignal(const TDbcSignal& signal, const TFrameRules& rules);

struct TSignalSetting {
  bool Ok = false;
  TSignalEntry Entry;  // what the bits stand for: Physical, Rounded
  std::string Error;   // why nothing was set: "Temperature is not in the frame while ..."
};

// Sets signal `index` to `value` (a physical value, or a name of its value
// table) in the data: its bits, and no other bit.  Refused, with the data
// untouched, where SignalLock says no or EntryOfText refuses the value.
TSignalSetting SetSignal(const TDbcMessage& message, std::size_t index, std::string_view value, uint8_t* data,
                         std::size_t length, const TFrameRules& rules);

// The signal of that name, as an index into the message's signals, or -1.
int SignalIndex(const TDbcMessage& message, std::string_view name);

// "0", "1 to 3 or 8 to 9": the multiplexor values that put the signal in a frame.
std::string SelectingValues(const TDbcSignal& signal);
