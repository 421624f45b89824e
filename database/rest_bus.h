#pragma once
// The frames a rest-bus sends in place of the other nodes of a bus, as a
// database describes them: what a template made from a database holds.
//
// With a node: every message that node transmits (its BO_ line or
// BO_TX_BU_ names it), those without a cycle time too, switched off.
// With messages named (by name, by a pattern of names such as "EEC*", or
// by identifier such as 0x18F): those too, each once.  Without either:
// every message that has a cycle time (GenMsgCycleTime, its own or the
// default, above 0); in a database that gives none a cycle time (many
// name none), every message, switched off.  In the database's order, at
// most 255; a rest-bus of none is refused, so that no template without
// frames is ever made.
//
// Per frame: the identifier (bit 31 for 29-bit ones); the period as the
// schedule counts it, which sends a frame of period P every P + 1 ms, so a
// cycle time of 100 ms is period 99; switched on when the message has a
// cycle time, else switched off with its send type in a note and period
// 999 (once a second, should the operator switch it on); FD when
// VFrameFormat's name holds "FD" or the message is longer than 8 bytes,
// with bit-rate switching as CANFD_BRS says (on where it says nothing, as
// the attribute's usual default "1" is); the data made of the start values
// (start_values.h); the counter and checksum rules (database_rules.h); and
// notes on all that was chosen.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "dbc_model.h"
#include "frame_rules.h"

inline constexpr std::size_t kMostRestBusFrames = 255;
inline constexpr uint32_t kEventPeriod = 999;  // a frame sent on event, should it be switched on

struct TRestBusFrame {
  std::size_t Message = 0;  // index into the database's Messages
  std::string Name;
  uint32_t CanId = 0;       // bit 31 marks a 29-bit identifier
  uint32_t Period = 0;      // ms, as the schedule counts it: sent every Period + 1 ms
  bool Enabled = false;
  bool Fd = false;
  bool Brs = false;
  std::vector<uint8_t> Data;  // the message's length, up to 64 bytes
  TFrameRules Rules;
  std::vector<std::string> Notes;
};

struct TRestBus {
  std::vector<TRestBusFrame> Frames;
  std::vector<std::string> Notes;  // on the whole: what was left out
  std::string Error;               // "" or why no rest-bus is made (an unknown node, too many messages)
  bool NoCycleTimes = false;       // none had one: every message taken, switched off
  bool Ok() const { return Error.empty(); }
};

// What the operator chose of a database: a node's messages and messages
// named one by one.
struct TRestBusChoice {
  std::optional<std::string> Node;
  // A name, a pattern of names (* ? [...] as the shell has them), or an
  // identifier in hexadecimal after 0x (0x18F, 0x98FEF1E5 or 0x18FEF1E5
  // for a 29-bit one).
  std::vector<std::string> Messages;
};

TRestBus RestBusOf(const TDbcDatabase& db, const TRestBusChoice& choice);
TRestBus RestBusOf(const TDbcDatabase& db, const std::optional<std::string>& node);

// Whether any message of the database has a cycle time: without a choice,
// the rest-bus is those messages, else every message switched off.
bool AnyCycleTime(const TDbcDatabase& db);

// Whether the message is one that a --message word names.
bool MessageMatches(const TDbcMessage& m, const std::string& word);

// One message's frame, whoever sends it.
TRestBusFrame RestBusFrameOf(const TDbcDatabase& db, std::size_t message);
