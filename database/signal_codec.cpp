#include "signal_codec.h"

#include <algorithm>
#include <bit>
#include <charconv>
#include <cstring>

TBitField SignalBits(const TDbcSignal& s) {
  return {static_cast<uint16_t>(std::min<uint32_t>(s.Start, 0xFFFF)), static_cast<uint8_t>(std::min<uint32_t>(s.Length, 64)),
          s.Motorola};
}

uint32_t BytesReached(const TDbcSignal& signal) { return BytesReached(SignalBits(signal)); }

uint64_t ReadSignalBits(const TDbcSignal& signal, const uint8_t* data, std::size_t length) {
  return ReadBits(SignalBits(signal), data, length);
}

void WriteSignalBits(const TDbcSignal& signal, uint64_t bits, uint8_t* data, std::size_t length) {
  WriteBits(SignalBits(signal), bits, data, length);
}

double RawNumber(const TDbcSignal& signal, uint64_t bits) {
  switch (signal.ValueType) {
    case TSignalValueType::Float: return std::bit_cast<float>(static_cast<uint32_t>(bits));
    case TSignalValueType::Double: return std::bit_cast<double>(bits);
    case TSignalValueType::Integer: break;
  }
  if (signal.Signed) return static_cast<double>(SignExtend(bits, signal.Length));
  return static_cast<double>(bits & LowBits(signal.Length));
}

double PhysicalOf(const TDbcSignal& signal, uint64_t bits) {
  return RawNumber(signal, bits) * signal.Factor + signal.Offset;
}

std::string RawText(const TDbcSignal& signal, uint64_t bits) {
  if (signal.ValueType != TSignalValueType::Integer) return NumberText(RawNumber(signal, bits));
  if (signal.Signed) return std::to_string(SignExtend(bits, signal.Length));
  return std::to_string(bits & LowBits(signal.Length));
}

std::optional<uint64_t> BitsOfTableValue(const TDbcSignal& signal, int64_t raw) {
  if (signal.ValueType != TSignalValueType::Integer || signal.Length == 0) return std::nullopt;
  const uint64_t mask = LowBits(signal.Length);
  // A 64-bit field holds every value; a narrower one those of its sign and width.
  const bool fits = signal.Length >= 64 ||
                    (signal.Signed ? SignExtend(static_cast<uint64_t>(raw), signal.Length) == raw
                                   : (static_cast<uint64_t>(raw) & ~mask) == 0);
  if (!fits) return std::nullopt;
  return static_cast<uint64_t>(raw) & mask;
}

std::string ValueNameOf(const TDbcSignal& signal, uint64_t bits) {
  for (const auto& [raw, name] : signal.Values)
    if (BitsOfTableValue(signal, raw) == (bits & LowBits(signal.Length))) return name;
  return "";
}

std::string NumberText(double value) {
  char text[32];
  const auto end = std::to_chars(text, text + sizeof text, value).ptr;
  return std::string(text, end);
}
