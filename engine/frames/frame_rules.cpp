#include "frame_rules.h"

#include <algorithm>
#include <string>

#include "can_frame.h"

namespace {

// Bit places of the packed word: 38 bits of counter, 26 of checksum.
constexpr int kCounterOn = 0, kCounterByte = 1, kCounterStart = 7, kCounterWidth = 10, kCounterMin = 14,
              kCounterMax = 22, kCounterStep = 30, kSumAlg = 38, kSumByte = 41, kSumHasId = 47, kSumId = 48;
constexpr uint64_t kByteMask = 63;  // six bits: bytes 0 to 63
static_assert(kSumId + 16 == 64, "the rules fill the word");

uint64_t Field(uint64_t word, int at, int bits) { return (word >> at) & ((uint64_t{1} << bits) - 1); }
uint64_t Put(uint64_t value, int at) { return value << at; }

uint8_t Crc8(uint8_t polynomial, const uint8_t* bytes, std::size_t count) {
  uint8_t crc = 0xFF;
  for (std::size_t i = 0; i < count; ++i) {
    crc ^= bytes[i];
    for (int bit = 0; bit < 8; ++bit)
      crc = static_cast<uint8_t>((crc & 0x80) ? (crc << 1) ^ polynomial : crc << 1);
  }
  return static_cast<uint8_t>(crc ^ 0xFF);
}

uint16_t Crc16CcittFalse(const uint8_t* bytes, std::size_t count) {
  uint16_t crc = 0xFFFF;
  for (std::size_t i = 0; i < count; ++i) {
    crc = static_cast<uint16_t>(crc ^ (bytes[i] << 8));
    for (int bit = 0; bit < 8; ++bit)
      crc = static_cast<uint16_t>((crc & 0x8000) ? (crc << 1) ^ 0x1021 : crc << 1);
  }
  return crc;
}

// Reflected: the polynomial F4ACFB13h with its bits reversed, bytes in from
// their least significant bit.
uint32_t Crc32P4(const uint8_t* bytes, std::size_t count) {
  constexpr uint32_t kReversed = 0xC8DF352Fu;
  uint32_t crc = 0xFFFFFFFFu;
  for (std::size_t i = 0; i < count; ++i) {
    crc ^= bytes[i];
    for (int bit = 0; bit < 8; ++bit) crc = (crc & 1u) ? (crc >> 1) ^ kReversed : crc >> 1;
  }
  return crc ^ 0xFFFFFFFFu;
}

uint8_t FieldMask(const TCounterRule& rule) {
  return static_cast<uint8_t>(((1u << rule.Width) - 1u) << rule.Start);
}

std::string Number(unsigned value) { return std::to_string(value); }

// "byte 3", "bytes 0 to 1".
std::string BytesText(unsigned first, unsigned width) {
  if (width <= 1) return "byte " + Number(first);
  return "bytes " + Number(first) + " to " + Number(first + width - 1);
}

// Writes the checksum's value into its bytes in the order its profile
// gives.
void PutChecksum(TChecksumAlg alg, uint32_t value, uint8_t* at) {
  switch (ChecksumWidth(alg)) {
    case 2:
      at[0] = static_cast<uint8_t>(value);
      at[1] = static_cast<uint8_t>(value >> 8);
      return;
    case 4:
      for (int i = 0; i < 4; ++i) at[i] = static_cast<uint8_t>(value >> (24 - 8 * i));
      return;
    default: at[0] = static_cast<uint8_t>(value);
  }
}

}  // namespace

uint8_t ChecksumWidth(TChecksumAlg alg) {
  switch (alg) {
    case TChecksumAlg::Xor:
    case TChecksumAlg::Sum:
    case TChecksumAlg::Crc8:
    case TChecksumAlg::Crc8H2F: return 1;
    case TChecksumAlg::Crc16Ccitt: return 2;
    case TChecksumAlg::Crc32P4: return 4;
    case TChecksumAlg::None: break;
  }
  return 0;
}

uint64_t PackRules(const TFrameRules& r) {
  const TCounterRule& c = r.Counter;
  const TChecksumRule& s = r.Checksum;
  return Put(c.On, kCounterOn) | Put(c.Byte & kByteMask, kCounterByte) | Put(c.Start & 7u, kCounterStart) |
         Put(c.Width & 15u, kCounterWidth) | Put(c.Min, kCounterMin) | Put(c.Max, kCounterMax) |
         Put(c.Step, kCounterStep) | Put(static_cast<uint8_t>(s.Alg) & 7u, kSumAlg) |
         Put(s.Byte & kByteMask, kSumByte) | Put(s.HasDataId, kSumHasId) | Put(s.DataId, kSumId);
}

TFrameRules UnpackRules(uint64_t w) {
  TFrameRules r;
  r.Counter.On = Field(w, kCounterOn, 1) != 0;
  r.Counter.Byte = static_cast<uint8_t>(Field(w, kCounterByte, 6));
  r.Counter.Start = static_cast<uint8_t>(Field(w, kCounterStart, 3));
  r.Counter.Width = static_cast<uint8_t>(Field(w, kCounterWidth, 4));
  r.Counter.Min = static_cast<uint8_t>(Field(w, kCounterMin, 8));
  r.Counter.Max = static_cast<uint8_t>(Field(w, kCounterMax, 8));
  r.Counter.Step = static_cast<uint8_t>(Field(w, kCounterStep, 8));
  r.Checksum.Alg = static_cast<TChecksumAlg>(Field(w, kSumAlg, 3));
  r.Checksum.Byte = static_cast<uint8_t>(Field(w, kSumByte, 6));
  r.Checksum.HasDataId = Field(w, kSumHasId, 1) != 0;
  r.Checksum.DataId = static_cast<uint16_t>(Field(w, kSumId, 16));
  // A counter without a step (a word put together by hand) counts by one.
  if (r.Counter.On && r.Counter.Step == 0) r.Counter.Step = 1;
  return r;
}

std::string ValidateRules(const TFrameRules& rules, uint8_t length) {
  const TCounterRule& c = rules.Counter;
  const TChecksumRule& s = rules.Checksum;
  const std::string bytes = " the frame's " + Number(length) + " data byte" + (length == 1 ? "" : "s");
  if (c.On) {
    if (c.Width < 1 || c.Width > 8) return "the counter's width " + Number(c.Width) + " is not 1 to 8";
    if (c.Start + c.Width > 8)
      return "the counter's bits " + Number(c.Start) + " to " + Number(c.Start + c.Width - 1u) +
             " do not fit into one byte";
    if (c.Byte >= length) return "the counter's byte " + Number(c.Byte) + " lies beyond" + bytes;
    const unsigned top = (1u << c.Width) - 1u;
    if (c.Min > c.Max) return "the counter's MIN " + Number(c.Min) + " is above its MAX " + Number(c.Max);
    if (c.Max > top)
      return "the counter's MAX " + Number(c.Max) + " does not fit into " + Number(c.Width) + " bit" +
             (c.Width == 1 ? "" : "s");
    const unsigned range = c.Max - c.Min + 1u;
    // A STEP of the whole range would send the same value every time.
    if (range == 1) return "the counter's MIN and MAX are both " + Number(c.Min) + ": it has nothing to count";
    if (c.Step == 0 || c.Step >= range)
      return "the counter's STEP " + Number(c.Step) + " is not 1 to " + Number(range - 1u);
  }
  if (s.Alg != TChecksumAlg::None) {
    const unsigned width = ChecksumWidth(s.Alg);
    if (width == 0) return "the checksum's algorithm is unknown";
    if (s.Byte + width > length)
      return "the checksum's " + BytesText(s.Byte, width) + (width == 1 ? " lies" : " lie") + " beyond" + bytes;
    if (s.Alg == TChecksumAlg::Crc32P4 && s.HasDataId)
      return "crc32p4 takes no data identifier: E2E profile 4 carries its data ID among the data bytes";
    if (c.On && c.Byte >= s.Byte && c.Byte < s.Byte + width)
      return width == 1 ? "the counter lies in the checksum's byte " + Number(s.Byte)
                        : "the counter's byte " + Number(c.Byte) + " lies in the checksum's " +
                              BytesText(s.Byte, width);
  }
  return "";
}

uint32_t ChecksumOf(TChecksumAlg alg, const uint8_t* bytes, std::size_t count) {
  uint8_t value = 0;
  switch (alg) {
    case TChecksumAlg::None: return 0;
    case TChecksumAlg::Xor:
      for (std::size_t i = 0; i < count; ++i) value ^= bytes[i];
      return value;
    case TChecksumAlg::Sum:
      for (std::size_t i = 0; i < count; ++i) value = static_cast<uint8_t>(value + bytes[i]);
      return value;
    case TChecksumAlg::Crc8: return Crc8(0x1D, bytes, count);
    case TChecksumAlg::Crc8H2F: return Crc8(0x2F, bytes, count);
    case TChecksumAlg::Crc16Ccitt: return Crc16CcittFalse(bytes, count);
    case TChecksumAlg::Crc32P4: return Crc32P4(bytes, count);
  }
  return 0;
}

uint8_t NextCounterValue(const TCounterRule& rule, uint8_t value) {
  const unsigned range = unsigned{rule.Max} - rule.Min + 1u;
  if (rule.Max < rule.Min || value < rule.Min || value > rule.Max) return rule.Min;
  return static_cast<uint8_t>(rule.Min + (unsigned{value} - rule.Min + rule.Step) % range);
}

void ApplyRules(const TFrameRules& rules, uint8_t counter, uint8_t* data, uint8_t length) {
  length = std::min<uint8_t>(length, kMaxFdLength);  // a frame never holds more, whatever the caller passes
  const TCounterRule& c = rules.Counter;
  if (c.On && c.Byte < length && c.Width >= 1 && c.Start + c.Width <= 8) {
    const uint8_t mask = FieldMask(c);
    data[c.Byte] = static_cast<uint8_t>((data[c.Byte] & ~mask) | ((counter << c.Start) & mask));
  }
  const TChecksumRule& s = rules.Checksum;
  const unsigned width = ChecksumWidth(s.Alg);
  if (width == 0 || s.Byte + width > length) return;
  uint8_t covered[kMaxFdLength + 2];
  std::size_t n = 0;
  const bool idAfter = s.Alg == TChecksumAlg::Crc16Ccitt;
  const bool withId = s.HasDataId && s.Alg != TChecksumAlg::Crc32P4;
  if (withId && !idAfter) {
    covered[n++] = static_cast<uint8_t>(s.DataId & 0xFF);
    covered[n++] = static_cast<uint8_t>(s.DataId >> 8);
  }
  for (unsigned i = 0; i < length; ++i)
    if (i < s.Byte || i >= s.Byte + width) covered[n++] = data[i];
  if (withId && idAfter) {
    covered[n++] = static_cast<uint8_t>(s.DataId & 0xFF);
    covered[n++] = static_cast<uint8_t>(s.DataId >> 8);
  }
  PutChecksum(s.Alg, ChecksumOf(s.Alg, covered, n), data + s.Byte);
}
