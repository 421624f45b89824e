#pragma once
// A CAN database as a DBC file describes it, read by dbc_reader.h: the
// nodes, the messages with their signals, value tables, attributes with
// their definitions and defaults, and comments.  Text is UTF-8 whatever
// the file's own encoding was.  Everything a sender of frames needs is
// here; what it never needs (environment variables, signal types, signal
// groups, categories) is read past and not kept.

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

// The object an attribute belongs to.  The last three are the relations
// of BA_DEF_REL_ and BA_REL_: a node's view of a message, a signal or an
// environment variable.
enum class TDbcObject : uint8_t { Network, Node, Message, Signal, EnvVar, NodeMessage, NodeSignal, NodeEnvVar };

enum class TDbcAttributeType : uint8_t { Int, Hex, Float, String, Enum };

// An attribute's value as the file gives it: a number or a quoted text.
// For an ENUM attribute Number is the index into its definition's names,
// whichever way the file wrote it (the index, or the name itself).
struct TDbcValue {
  bool IsText = false;
  double Number = 0;
  std::string Text;  // the quoted text, or the number's digits as written
};

struct TDbcAttributeDef {
  std::string Name;
  TDbcObject Object = TDbcObject::Network;
  TDbcAttributeType Type = TDbcAttributeType::Int;
  double Min = 0, Max = 0;                // INT, HEX, FLOAT
  std::vector<std::string> EnumNames;     // ENUM
  std::optional<TDbcValue> Default;       // BA_DEF_DEF_ or BA_DEF_DEF_REL_
  int Line = 0;
};

using TDbcAttributes = std::map<std::string, TDbcValue>;

// A raw value and its name, as VAL_ and VAL_TABLE_ give them.  A raw
// value above the largest int64_t (a 64-bit unsigned field) is held as its
// two's complement, which names the same bits.
using TDbcValueNames = std::vector<std::pair<int64_t, std::string>>;

enum class TSignalValueType : uint8_t { Integer, Float, Double };  // SIG_VALTYPE_ 0, 1, 2

// M: the multiplexor; m<N>: sent when the multiplexor holds N; m<N>M:
// both, a multiplexor of its own that is itself multiplexed (extended
// multiplexing).
enum class TMuxRole : uint8_t { None, Multiplexor, Multiplexed, Both };

struct TMuxRange {
  uint64_t Low = 0, High = 0;
  bool operator==(const TMuxRange&) const = default;
};

struct TDbcSignal {
  std::string Name;
  uint32_t Start = 0;    // Intel: the least significant bit; Motorola: the most significant, in DBC numbering
  uint32_t Length = 0;   // bits
  bool Motorola = false; // @0 (big-endian); @1 is Intel
  bool Signed = false;   // '-': two's complement
  TSignalValueType ValueType = TSignalValueType::Integer;
  double Factor = 1, Offset = 0;
  double Min = 0, Max = 0;  // physical; 0 and 0 mean no range given
  std::string Unit;
  std::vector<std::string> Receivers;  // Vector__XXX, "no receiver", left out
  TMuxRole Mux = TMuxRole::None;
  uint64_t MuxValue = 0;               // the N of m<N>
  // The multiplexor that switches a multiplexed signal: SG_MUL_VAL_'s, or
  // else the message's only plain multiplexor.  Index into the message's
  // signals, -1 for none.  Ranges: SG_MUL_VAL_'s, or else MuxValue alone.
  int MultiplexorIndex = -1;
  std::vector<TMuxRange> MuxRanges;
  std::string Comment;
  TDbcValueNames Values;               // VAL_
  TDbcAttributes Attributes;           // BA_ ... SG_
  // "" when the codec can read and write the signal; otherwise why not
  // ("its bits 60 to 67 lie beyond the message's 8 bytes").  Such a signal
  // is kept, shown, and never written.
  std::string Problem;
  int Line = 0;
  bool Usable() const { return Problem.empty(); }
  bool HasRange() const { return Min != 0 || Max != 0; }
};

struct TDbcMessage {
  uint32_t CanId = 0;      // bit 31 marks a 29-bit identifier
  uint32_t FileId = 0;     // the number as the file writes it, by which BA_, CM_, VAL_ ... name it
  std::string Name;
  uint32_t Length = 0;     // bytes, 0 to 64
  std::vector<std::string> Transmitters;  // BO_'s own, then BO_TX_BU_'s; Vector__XXX left out
  std::vector<TDbcSignal> Signals;
  std::string Comment;
  TDbcAttributes Attributes;
  int Line = 0;
  bool Extended() const { return (CanId & 0x80000000u) != 0; }
  uint32_t Identifier() const { return CanId & 0x1FFFFFFFu; }
};

struct TDbcNode {
  std::string Name;
  std::string Comment;
  TDbcAttributes Attributes;
};

struct TDbcValueTable {
  std::string Name;
  TDbcValueNames Values;
};

// A value of BA_REL_: Node's view of message MessageId (and its signal
// Signal), or of environment variable Signal.
struct TDbcRelationValue {
  std::string Attribute;
  TDbcObject Object = TDbcObject::NodeMessage;
  std::string Node;
  uint32_t MessageId = 0;  // as the file writes it
  std::string Signal;
  TDbcValue Value;
};

// Something the reader passed over or took a view on, without refusing
// the file: an attribute of a message the file does not define, a signal
// it cannot use.
struct TDbcNote {
  int Line = 0;
  std::string Text;
};

// A message the file defines but no frame can be (an identifier beyond
// 29 bits, a length beyond 64 bytes): left out with its signals and all
// the file says of it, and named in a note.
struct TDbcLeftOut {
  int Line = 0;
  uint32_t FileId = 0;
  std::string Name;
};

struct TDbcDatabase {
  std::string FileName;  // as given to the reader; messages name it
  bool FromCp1252 = false;  // the bytes were not UTF-8 and were read as Windows-1252
  std::string Version;
  std::string Comment;
  std::vector<TDbcNode> Nodes;
  std::vector<TDbcMessage> Messages;  // in the file's order
  // VECTOR__INDEPENDENT_SIG_MSG: the signals that belong to no message,
  // kept apart so that no frame is ever made of them.
  std::optional<TDbcMessage> Unassigned;
  std::vector<TDbcValueTable> ValueTables;
  std::vector<TDbcAttributeDef> AttributeDefs;
  TDbcAttributes Attributes;  // the network's
  std::vector<TDbcRelationValue> Relations;
  std::vector<TDbcNote> Notes;
  std::vector<TDbcLeftOut> LeftOut;

  const TDbcMessage* FindMessage(uint32_t canId) const;
  const TDbcMessage* FindMessage(const std::string& name) const;
  const TDbcNode* FindNode(const std::string& name) const;
};

// A signal of a message by its name, or nullptr.
const TDbcSignal* FindSignal(const TDbcMessage& message, const std::string& name);
