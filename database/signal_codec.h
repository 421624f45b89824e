#pragma once
// A signal's bits in a frame's data, and what they stand for.
//
// Bit numbering is DBC's: bit b is bit b % 8 (0 = least significant) of
// data byte b / 8.  An Intel signal (@1) starts at its least significant
// bit and runs upwards through the bytes.  A Motorola signal (@0) starts
// at its most significant bit and runs towards the less significant bits:
// down within a byte, then on from bit 7 of the next byte (the
// "sawtooth" of DBC's numbering), so that its bytes stand most
// significant first.
//
// The raw value is the field's bits: unsigned, two's complement for a
// signed signal, or an IEEE 754 single or double for SIG_VALTYPE_ 1 and 2.
// The physical value is raw * factor + offset.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "dbc_model.h"
#include "signal_bits.h"

// The signal's bits as a field of the frame's data.
TBitField SignalBits(const TDbcSignal& signal);

// How many data bytes the signal's bits reach into: a message needs at
// least this length to hold it.  0 for a signal of no bits.
uint32_t BytesReached(const TDbcSignal& signal);

// The field's bits, right-aligned.  Bits beyond `length` bytes read as 0.
uint64_t ReadSignalBits(const TDbcSignal& signal, const uint8_t* data, std::size_t length);

// Puts the low Length bits of `bits` into the field; every other bit of
// the data stays as it was, and nothing beyond `length` bytes is touched.
void WriteSignalBits(const TDbcSignal& signal, uint64_t bits, uint8_t* data, std::size_t length);

// The raw value as a number: a whole number for integer signals (exact up
// to 2^53), the float's or double's value for the others.
double RawNumber(const TDbcSignal& signal, uint64_t bits);

double PhysicalOf(const TDbcSignal& signal, uint64_t bits);

// The raw value as text, exact for every width: "-3", "18446744073709551615", "1.5".
std::string RawText(const TDbcSignal& signal, uint64_t bits);

// The field's bits for a raw value of a value table (VAL_), if the field
// holds it: the same test ValueNameOf makes.
std::optional<uint64_t> BitsOfTableValue(const TDbcSignal& signal, int64_t raw);

// The value table's name for the raw value (VAL_), or "".
std::string ValueNameOf(const TDbcSignal& signal, uint64_t bits);

// A number as the program shows it: the shortest text that reads back as
// the same double ("0.1", "1e+20", "-3").
std::string NumberText(double value);
