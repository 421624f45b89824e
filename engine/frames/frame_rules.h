#pragma once
// Alive counters and checksums: bytes of a frame that the worker computes
// for every transmission, as it builds the frame, so that the bus sees the
// counter advance by exactly one step per echoed frame and every checksum
// match the bytes it goes out with.  They work at any data byte of a frame
// of up to 64 (CAN FD).

#include <cstddef>
#include <cstdint>
#include <string>

// A counter in data byte Byte, bits Start .. Start+Width-1 (bit 0 = least
// significant), counting from Min to Max by Step and wrapping within that
// range.
struct TCounterRule {
  bool On = false;
  uint8_t Byte = 0;   // 0..63
  uint8_t Start = 0;
  uint8_t Width = 0;  // 1..8, Start + Width <= 8
  uint8_t Min = 0;
  uint8_t Max = 0;
  uint8_t Step = 1;   // 1 .. Max - Min
  bool operator==(const TCounterRule&) const = default;
};

// The one-byte sums and CRCs, and the two CRCs of the AUTOSAR E2E profiles
// that long payloads use: CRC-16/CCITT-FALSE (profile 5) in two bytes and
// CRC-32P4 (profile 4) in four.
enum class TChecksumAlg : uint8_t {
  None = 0,
  Xor = 1,
  Sum = 2,
  Crc8 = 3,
  Crc8H2F = 4,
  Crc16Ccitt = 5,
  Crc32P4 = 6,
};

// The checksum fills data bytes Byte .. Byte + width - 1 (ChecksumWidth)
// and covers every other data byte of the frame, in order, with an
// optional 16-bit data identifier:
//   xor, sum, crc8, crc8h2f: the identifier taken in first, low byte then
//     high; the value in byte Byte.
//   crc16ccitt: the identifier taken in after the data, low byte then high
//     (as E2E profile 5 does); the value little-endian, low byte in Byte.
//   crc32p4: no identifier (profile 4 carries its data ID among the data
//     bytes, where the CRC covers it); the value big-endian, its most
//     significant byte in Byte.
struct TChecksumRule {
  TChecksumAlg Alg = TChecksumAlg::None;  // None: no checksum
  uint8_t Byte = 0;                       // 0..63: the first of its bytes
  bool HasDataId = false;
  uint16_t DataId = 0;
  bool operator==(const TChecksumRule&) const = default;
};

struct TFrameRules {
  TCounterRule Counter;
  TChecksumRule Checksum;
  bool Any() const { return Counter.On || Checksum.Alg != TChecksumAlg::None; }
  bool operator==(const TFrameRules&) const = default;
};

// The bytes a checksum of alg fills: 1, 2 (crc16ccitt) or 4 (crc32p4); 0
// for None or an unknown value.
uint8_t ChecksumWidth(TChecksumAlg alg);

// The rules as one 64-bit word, so that a slot can hold them in one atomic;
// Unpack(Pack(r)) == r for every rule that ValidateRules accepts for a
// frame of up to 64 bytes.
uint64_t PackRules(const TFrameRules& rules);
TFrameRules UnpackRules(uint64_t word);

// "" when the rules fit a frame of `length` data bytes; otherwise what is
// wrong, as a phrase that follows "line N: " in a message ("the counter's
// byte 3 lies beyond the frame's 2 data bytes").
std::string ValidateRules(const TFrameRules& rules, uint8_t length);

// The algorithms over a run of bytes, as a number (the one-byte ones below
// 100h).  Crc8: polynomial 1Dh, start FFh, no reflection, final exclusive
// or FFh; Crc8H2F: the same with 2Fh; Crc16Ccitt: polynomial 1021h, start
// FFFFh, no reflection, no final exclusive or; Crc32P4: polynomial
// F4ACFB13h, reflected, start and final exclusive or FFFFFFFFh.
uint32_t ChecksumOf(TChecksumAlg alg, const uint8_t* bytes, std::size_t count);

// The value that follows `value` on the wire: Step further, wrapping past
// Max back into Min..Max.
uint8_t NextCounterValue(const TCounterRule& rule, uint8_t value);

// The data bytes as they go out: the counter's bits set to `counter`, the
// other bits of its byte kept, then the checksum computed over the data
// identifier and every data byte 0 .. length-1 outside its own bytes, and
// written into them.  Rules that name a byte beyond length are left out
// rather than write past the frame.
void ApplyRules(const TFrameRules& rules, uint8_t counter, uint8_t* data, uint8_t length);
