#include "frame_signals.h"

#include <vector>

#include "multiplexing.h"
#include "signal_codec.h"

namespace {

// The signal's bits in DBC's numbering: bit b is bit b % 8 of byte b / 8.
std::vector<uint32_t> BitsOf(const TDbcSignal& s) {
  std::vector<uint32_t> bits;
  uint32_t at = s.Start;
  for (uint32_t i = 0; i < s.Length && i < 64; ++i) {
    bits.push_back(at);
    at = !s.Motorola ? at + 1 : at % 8 == 0 ? at + 15 : at - 1;
  }
  return bits;
}

bool Within(uint32_t bit, uint32_t first, uint32_t count) { return bit >= first && bit < first + count; }

std::string MuxLock(const TDbcMessage& m, const TDbcSignal& s, const uint8_t* data, std::size_t length) {
  if (s.MultiplexorIndex < 0) return "is not in the frame: no multiplexor of the message selects it";
  const std::size_t at = static_cast<std::size_t>(s.MultiplexorIndex);
  const TDbcSignal& mux = m.Signals[at];
  if (!ActiveSignals(m, data, length)[at])
    return "is not in the frame while its multiplexor " + mux.Name + " is not in it either";
  return "is not in the frame while " + mux.Name + " is " + RawText(mux, ReadSignalBits(mux, data, length)) +
         ": it is sent when " + mux.Name + " is " + SelectingValues(s);
}

}  // namespace

bool RuleWritesSignal(const TDbcSignal& s, const TFrameRules& rules) {
  // As wide as ApplyRules writes it: two bytes for crc16ccitt, four for crc32p4.
  const uint32_t checksumBits = ChecksumWidth(rules.Checksum.Alg) * 8u;
  for (const uint32_t bit : BitsOf(s)) {
    if (rules.Counter.On && Within(bit, rules.Counter.Byte * 8u + rules.Counter.Start, rules.Counter.Width)) return true;
    if (Within(bit, rules.Checksum.Byte * 8u, checksumBits)) return true;
  }
  return false;
}

std::string SignalLock(const TDbcMessage& m, std::size_t index, const uint8_t* data, std::size_t length,
                       const TFrameRules& rules) {
  const TDbcSignal& s = m.Signals[index];
  if (!s.Usable()) return "cannot be set: " + s.Problem;
  if (BytesReached(s) > length)
    return "reaches byte " + std::to_string(BytesReached(s) - 1) + ", beyond the frame's " + std::to_string(length) +
           " data byte" + (length == 1 ? "" : "s");
  if (!ActiveSignals(m, data, length)[index]) return MuxLock(m, s, data, length);
  if (RuleWritesSignal(s, rules)) {
    const bool counter = [&] {
      TFrameRules only;
      only.Counter = rules.Counter;
      return RuleWritesSignal(s, only);
    }();
    return counter ? "shares its bits with the frame's counter, which the counter rule sets at every transmission"
                   : "shares its bits with the frame's checksum, which the checksum rule computes at every transmission";
  }
  return "";
}

TSignalSetting SetSignal(const TDbcMessage& m, std::size_t index, std::string_view value, uint8_t* data,
                         std::size_t length, const TFrameRules& rules) {
  TSignalSetting setting;
  const TDbcSignal& s = m.Signals[index];
  if (std::string lock = SignalLock(m, index, data, length, rules); !lock.empty()) {
    setting.Error = s.Name + " " + lock;
    return setting;
  }
  setting.Entry = EntryOfText(s, value);
  if (!setting.Entry.Ok) {
    setting.Error = setting.Entry.Error;
    return setting;
  }
  WriteSignalBits(s, setting.Entry.Bits, data, length);
  setting.Ok = true;
  return setting;
}

int SignalIndex(const TDbcMessage& m, std::string_view name) {
  for (std::size_t i = 0; i < m.Signals.size(); ++i)
    if (m.Signals[i].Name == name) return static_cast<int>(i);
  return -1;
}

std::string SelectingValues(const TDbcSignal& s) {
  std::string text;
  for (std::size_t i = 0; i < s.MuxRanges.size(); ++i) {
    const TMuxRange& r = s.MuxRanges[i];
    text += i == 0 ? "" : i + 1 == s.MuxRanges.size() ? " or " : ", ";
    text += r.Low == r.High ? std::to_string(r.Low) : std::to_string(r.Low) + " to " + std::to_string(r.High);
  }
  return text.empty() ? "never" : text;
}
