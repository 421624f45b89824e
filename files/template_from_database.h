#pragma once
// A template made from a CAN database: the frames of the rest-bus the
// database describes (rest_bus.h: periods, start values, counters and
// checksums), each bound to its message (database_binding.h), so that the
// window and the command line show and set their signals.
//
// The bit rate is the one given, else the database's (bus_bit_rate.h) where
// an adapter takes it, else 500000.  The title names the database, the node
// and what was assumed.  Every choice is in the notes: the bit rate, each
// frame's rules and start values, what of the database was passed over or
// left out; nothing is taken silently.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

inline constexpr uint32_t kDatabaseAssumedBitRate = 500000;

struct TDatabaseTemplateRequest {
  std::string DatabasePath;
  std::optional<std::string> Node = {};
  std::optional<uint32_t> BitRate = {};  // given by the operator
  // The folder the template will lie in, which its binding's path is
  // relative to; nullopt when it is not known (written to a pipe): the
  // path is written in full then.
  std::optional<std::string> TemplateFolder = {};
  // Messages chosen by name, pattern or identifier (rest_bus.h), beside
  // the node's.
  std::vector<std::string> Messages = {};
};

struct TDatabaseTemplate {
  std::vector<std::string> Lines;  // the template's lines, as a file holds them
  std::string Summary;             // "6 frames from the 8 messages of powertrain.dbc"
  std::vector<std::string> Notes;  // one sentence each, without a full stop
  // "" when the template was made; else why not: the file and the line for
  // a database that does not read, the nodes for an unknown node, the
  // 256th message for too many, a --message that names none, a choice
  // that leaves no frame (no template without frames is made).
  std::string Error;
};

TDatabaseTemplate TemplateFromDatabase(const TDatabaseTemplateRequest& request);
