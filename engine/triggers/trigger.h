#pragma once
// What makes a frame of the table answer: a frame heard on the bus that
// matches its trigger (an identifier with a mask and a data pattern, or a
// condition on a signal of a database's message), or an identifier gone
// silent for a while.  Plain values, copied whole across to the worker
// (trigger_record.h); the matching is here, where every side can test it.
//
// Signal conditions are worked out by whoever reads them against the
// database (files/trigger_resolve.h) down to the signal's raw bits: the
// worker compares raw values and never rounds a physical one.

#include <cstdint>

#include "bus_frame.h"
#include "signal_bits.h"

enum class TTriggerKind : uint8_t {
  None = 0,    // sent at its period, as before
  Frame = 1,   // once for each frame heard that matches Id and Pattern
  Signal = 2,  // once for each frame of the message whose signal meets the test
  Absent = 3,  // at its period while Id has not been heard for SilenceMs
};

// An identifier and a mask over its 29 (or 11) bits; a frame of the other
// width never matches.
struct TIdMatch {
  uint32_t Id = 0;    // without bit 31
  uint32_t Mask = 0;  // 1 bits must agree
  bool Extended = false;
  bool operator==(const TIdMatch&) const = default;
};

// A template's identifier (bit 31, or above 7FFh: 29-bit) matched exactly.
TIdMatch ExactId(uint32_t canId);

// The identifier of a frame as the bus frame carries it (bit 31: 29-bit).
bool IdMatches(const TIdMatch& match, uint32_t canId);

// The 29-bit or 11-bit identifier in the one form the worker compares:
// bit 31 set for every 29-bit identifier.
uint32_t NormalId(uint32_t canId);

// How a signal's raw value reads.
enum class TRawType : uint8_t { Unsigned = 0, Signed = 1, Float = 2, Double = 3 };

struct TSignalField {
  TBitField Bits;
  TRawType Type = TRawType::Unsigned;
  bool operator==(const TSignalField&) const = default;
};

enum class TCompare : uint8_t { Eq = 0, Ne = 1, Lt = 2, Le = 3, Gt = 4, Ge = 5 };

// The raw value compared with a raw threshold: Whole for the integer
// types (two's complement bits for Signed), Real for Float and Double.
struct TRawTest {
  TSignalField Field;
  TCompare Op = TCompare::Eq;
  uint64_t Whole = 0;
  double Real = 0;
  bool operator==(const TRawTest&) const = default;
};

// Whether the field's raw value in the data meets the test.
bool RawTestHolds(const TRawTest& test, const uint8_t* data, uint8_t length);

struct TSignalTest {
  TRawTest Value;
  uint8_t Reach = 0;  // bytes a frame needs to hold the signal
  // A multiplexed signal is in the frame only while its multiplexor holds
  // a value from MuxLow to MuxHigh.
  bool Multiplexed = false;
  TSignalField Mux;
  uint64_t MuxLow = 0, MuxHigh = 0;
  bool operator==(const TSignalTest&) const = default;
};

inline constexpr uint8_t kMaxPattern = 64;

struct TTrigger {
  TTriggerKind Kind = TTriggerKind::None;
  TIdMatch Id;            // Frame, Absent; Signal: the message's identifier
  bool Remote = false;    // Frame: remote frames (and only they) match
  // Frame: a frame of at least PatternLength bytes whose byte i equals
  // Pattern[i] wherever bit i of Fixed is set.
  uint8_t PatternLength = 0;
  uint64_t Fixed = 0;
  uint8_t Pattern[kMaxPattern] = {};
  TSignalTest Test;       // Signal
  uint32_t SilenceMs = 0; // Absent: 1 to 65535
  uint16_t DelayMs = 0;   // Frame, Signal: from the frame heard to the answer
  bool operator==(const TTrigger&) const = default;
};

// Whether a frame heard sets the trigger off (Frame, Signal), or breaks
// the silence it waits for (Absent).  Only other nodes' data frames count
// (remote frames where the trigger asks for them): never the run's own
// frames, nor error frames.
bool TriggerMatches(const TTrigger& trigger, const TBusFrame& heard);

// Whether the trigger takes in every data frame of the bus (any identifier
// of its width, any data): such a trigger would answer a whole flood.
bool MatchesEveryFrame(const TTrigger& trigger);

// Whether the frame's own identifier and data, as the table holds them,
// would set the trigger off: an echo of the answer would answer itself.
// The bytes a counter or checksum writes count as matching whatever they hold.
bool MatchesOwnFrame(const TTrigger& trigger, uint32_t canId, const uint8_t* data, uint8_t length,
                     uint64_t ruledBytes);
