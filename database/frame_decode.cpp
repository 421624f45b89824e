#include "frame_decode.h"

#include "multiplexing.h"
#include "signal_codec.h"
#include "signal_entry.h"

namespace {

// One form of an identifier whichever way its 29 bits were asked for.
uint32_t Normal(uint32_t canId) {
  const bool extended = (canId & 0x80000000u) != 0 || (canId & 0x7FFFFFFFu) > 0x7FFu;
  return extended ? ((canId & 0x1FFFFFFFu) | 0x80000000u) : canId;
}

}  // namespace

std::vector<TDecodedSignal> DecodeSignals(const TDbcMessage& message, const uint8_t* data, std::size_t length) {
  std::vector<TDecodedSignal> decoded;
  const std::vector<bool> active = ActiveSignals(message, data, length);
  for (std::size_t i = 0; i < message.Signals.size(); ++i) {
    const TDbcSignal& signal = message.Signals[i];
    if (!active[i] || !signal.Usable() || BytesReached(signal) > length) continue;
    TDecodedSignal d;
    d.Signal = &signal;
    d.Bits = ReadSignalBits(signal, data, length);
    d.Physical = PhysicalOf(signal, d.Bits);
    d.ValueName = ValueNameOf(signal, d.Bits);
    decoded.push_back(std::move(d));
  }
  return decoded;
}

std::string DecodedValueText(const TDecodedSignal& decoded) {
  // In the signal's own resolution, as the signal table shows it: 33.3,
  // never the 33.300000000000004 that 333 * 0.1 is as a double.
  std::string text = PhysicalText(*decoded.Signal, decoded.Physical);
  if (!decoded.Signal->Unit.empty()) text += " " + decoded.Signal->Unit;
  if (!decoded.ValueName.empty()) text += " " + decoded.ValueName;
  return text;
}

void TMessageIndex::Add(const TDbcDatabase& database) {
  for (const TDbcMessage& m : database.Messages) {
    byId_.emplace(Normal(m.CanId), &m);
    byName_.emplace(m.Name, &m);
  }
}

void TMessageIndex::Clear() {
  byId_.clear();
  byName_.clear();
}

const TDbcMessage* TMessageIndex::Find(uint32_t canId) const {
  const auto found = byId_.find(Normal(canId));
  return found == byId_.end() ? nullptr : found->second;
}

const TDbcMessage* TMessageIndex::Find(std::string_view name) const {
  const auto found = byName_.find(std::string(name));
  return found == byName_.end() ? nullptr : found->second;
}
