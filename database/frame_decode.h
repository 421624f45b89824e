#pragma once
// A frame heard on the bus read as a message of a database: which message
// its identifier names, and the values of the signals its data carry.
// The window's bus view and the command line's decoded lines read frames
// here, with the codec that the signal table writes them with, so that a
// value reads back as it was set.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "dbc_model.h"

struct TDecodedSignal {
  const TDbcSignal* Signal = nullptr;
  uint64_t Bits = 0;      // the field's raw bits
  double Physical = 0;    // raw * factor + offset
  std::string ValueName;  // the value table's name for it, or ""
};

// The signals the data carry as that message, in the message's order:
// multiplexed ones only where their multiplexor selects them, none that the
// codec cannot read or whose bits lie beyond the data.
std::vector<TDecodedSignal> DecodeSignals(const TDbcMessage& message, const uint8_t* data, std::size_t length);

// "88.5 km/h", "3 Drive": the value as the view shows it, in the decimals
// of the signal's factor and offset (as the signal table shows it), with
// the unit or the value table's name.
std::string DecodedValueText(const TDecodedSignal& decoded);

// The messages of one or more databases by identifier and name.  The
// databases must outlive the index; where two define the same identifier,
// the first added names it.
class TMessageIndex {
 public:
  void Add(const TDbcDatabase& database);
  void Clear();
  // canId with bit 31 for a 29-bit identifier, as frames carry it.
  const TDbcMessage* Find(uint32_t canId) const;
  const TDbcMessage* Find(std::string_view name) const;
  bool Empty() const { return byId_.empty(); }

 private:
  std::unordered_map<uint32_t, const TDbcMessage*> byId_;
  std::unordered_map<std::string, const TDbcMessage*> byName_;
};
