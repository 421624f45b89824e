#include "signal_bits.h"

#include <algorithm>

namespace {

// Whole-byte pieces of a field, most significant piece last for Intel and
// first for Motorola: each is `count` bits of byte `byte` from bit `low`.
struct TPiece {
  uint32_t Byte, Low, Count;
};

template <typename Visit>
void ForEachPiece(const TBitField& f, Visit visit) {
  uint32_t left = f.Length > 64 ? 64 : f.Length;
  if (!f.Motorola) {
    uint32_t at = f.Start;
    while (left > 0) {
      const uint32_t low = at % 8, count = std::min(8 - low, left);
      visit(TPiece{at / 8, low, count});
      at += count;
      left -= count;
    }
    return;
  }
  uint32_t byte = f.Start / 8u, top = f.Start % 8u;  // top: the piece's most significant bit
  while (left > 0) {
    const uint32_t count = std::min(top + 1, left);
    visit(TPiece{byte, top + 1 - count, count});
    left -= count;
    ++byte;
    top = 7;
  }
}

}  // namespace

uint64_t LowBits(uint32_t width) { return width >= 64 ? ~uint64_t{0} : (uint64_t{1} << width) - 1; }

int64_t SignExtend(uint64_t bits, uint32_t width) {
  if (width == 0 || width >= 64) return static_cast<int64_t>(bits);
  const uint64_t sign = uint64_t{1} << (width - 1);
  bits &= LowBits(width);
  return static_cast<int64_t>((bits ^ sign) - sign);
}

uint32_t BytesReached(const TBitField& field) {
  uint32_t reached = 0;
  ForEachPiece(field, [&](const TPiece& p) { reached = std::max(reached, p.Byte + 1); });
  return reached;
}

uint64_t ReadBits(const TBitField& field, const uint8_t* data, std::size_t length) {
  uint64_t value = 0;
  uint32_t shift = 0;  // Intel: where the next piece goes
  ForEachPiece(field, [&](const TPiece& p) {
    const uint64_t piece = p.Byte < length ? (data[p.Byte] >> p.Low) & LowBits(p.Count) : 0;
    if (field.Motorola) {
      value = (p.Count >= 64 ? 0 : value << p.Count) | piece;
    } else {
      value |= piece << shift;
      shift += p.Count;
    }
  });
  return value;
}

void WriteBits(const TBitField& field, uint64_t bits, uint8_t* data, std::size_t length) {
  const uint32_t width = field.Length > 64 ? 64 : field.Length;
  uint32_t done = 0;  // bits placed so far
  ForEachPiece(field, [&](const TPiece& p) {
    // Intel takes the value from its least significant end, Motorola from its most.
    const uint32_t from = field.Motorola ? width - done - p.Count : done;
    const auto piece = static_cast<uint8_t>((bits >> from) & LowBits(p.Count));
    done += p.Count;
    if (p.Byte >= length) return;
    const auto mask = static_cast<uint8_t>(LowBits(p.Count) << p.Low);
    data[p.Byte] = static_cast<uint8_t>((data[p.Byte] & ~mask) | ((piece << p.Low) & mask));
  });
}
