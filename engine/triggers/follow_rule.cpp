#include "follow_rule.h"

#include <bit>
#include <cmath>

namespace {

double RawValue(const TSignalField& f, uint64_t bits) {
  switch (f.Type) {
    case TRawType::Unsigned: return static_cast<double>(bits & LowBits(f.Bits.Length));
    case TRawType::Signed: return static_cast<double>(SignExtend(bits, f.Bits.Length));
    case TRawType::Float: return std::bit_cast<float>(static_cast<uint32_t>(bits));
    case TRawType::Double: return std::bit_cast<double>(bits);
  }
  return 0;
}

// The nearest raw value the field holds, as its bits.
uint64_t BitsOfRaw(const TSignalField& f, double raw) {
  const uint32_t width = f.Bits.Length;
  switch (f.Type) {
    case TRawType::Float: return std::bit_cast<uint32_t>(static_cast<float>(raw));
    case TRawType::Double: return std::bit_cast<uint64_t>(raw);
    case TRawType::Signed: {
      const double top = std::ldexp(1.0, static_cast<int>(width) - 1);
      const double r = std::nearbyint(raw);
      if (!(r > -top)) return (uint64_t{1} << (width - 1)) & LowBits(width);  // the least value (NaN too)
      if (r >= top) return LowBits(width - 1);
      return static_cast<uint64_t>(static_cast<int64_t>(r)) & LowBits(width);
    }
    case TRawType::Unsigned: {
      const double r = std::nearbyint(raw);
      if (!(r > 0)) return 0;
      if (r >= std::ldexp(1.0, static_cast<int>(width))) return LowBits(width);
      return static_cast<uint64_t>(r);
    }
  }
  return 0;
}

}  // namespace

void ApplyFollow(const TFollowRule& rule, const uint8_t* source, uint8_t sourceLength, uint8_t* data,
                 uint8_t length) {
  if (rule.Kind == TFollowKind::Bytes) {
    for (uint8_t i = 0; i < rule.Count; ++i) {
      const unsigned from = rule.First + i, to = rule.At + i;
      if (from < sourceLength && to < length) data[to] = source[from];
    }
    return;
  }
  if (sourceLength < rule.FromReach) return;
  const uint64_t bits = ReadBits(rule.From.Bits, source, sourceLength);
  if (rule.Same) {
    WriteBits(rule.To.Bits, bits, data, length);
    return;
  }
  const double physical = RawValue(rule.From, bits) * rule.FromFactor + rule.FromOffset;
  WriteBits(rule.To.Bits, BitsOfRaw(rule.To, (physical - rule.ToOffset) / rule.ToFactor), data, length);
}

uint64_t FollowedBytes(const TFollowRule& rule, uint8_t length) {
  uint64_t bytes = 0;
  auto mark = [&](unsigned byte) {
    if (byte < length && byte < 64) bytes |= uint64_t{1} << byte;
  };
  if (rule.Kind == TFollowKind::Bytes) {
    for (unsigned i = 0; i < rule.Count; ++i) mark(rule.At + i);
    return bytes;
  }
  uint8_t probe[64] = {};
  WriteBits(rule.To.Bits, ~uint64_t{0}, probe, 64);
  for (unsigned i = 0; i < 64; ++i)
    if (probe[i] != 0) mark(i);
  return bytes;
}
