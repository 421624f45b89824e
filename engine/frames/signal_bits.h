#pragma once
// A signal's bits in a frame's data, by DBC's numbering: bit b is bit
// b % 8 (0 = least significant) of data byte b / 8.  An Intel field starts
// at its least significant bit and runs upwards through the bytes; a
// Motorola field starts at its most significant bit and runs towards the
// less significant ones, down within a byte and on from bit 7 of the next
// (DBC's "sawtooth"), so that its bytes stand most significant first.
//
// The database's codec reads and writes signals with these, and so does
// the worker where a frame answers or follows a signal of a received one.

#include <cstddef>
#include <cstdint>

struct TBitField {
  uint16_t Start = 0;    // Intel: the least significant bit; Motorola: the most significant
  uint8_t Length = 0;    // bits, up to 64
  bool Motorola = false;
  bool operator==(const TBitField&) const = default;
};

// How many data bytes the field reaches into; 0 for a field of no bits.
uint32_t BytesReached(const TBitField& field);

// The field's bits, right-aligned.  Bits beyond `length` bytes read as 0.
uint64_t ReadBits(const TBitField& field, const uint8_t* data, std::size_t length);

// Puts the low Length bits of `bits` into the field; every other bit of the
// data stays as it was, and nothing beyond `length` bytes is touched.
void WriteBits(const TBitField& field, uint64_t bits, uint8_t* data, std::size_t length);

// All ones in the low `width` bits (0 to 64).
uint64_t LowBits(uint32_t width);

// The low `width` bits (1 to 64) as a two's complement number.
int64_t SignExtend(uint64_t bits, uint32_t width);
