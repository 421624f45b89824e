#pragma once
// One CAN frame as it goes on the wire: classic CAN with up to 8 data
// bytes, or CAN FD with up to 64 in the lengths a DLC can name, sent with
// or without its data phase at the faster data bit rate (bit-rate
// switching, BRS).

#include <cstdint>

inline constexpr uint8_t kMaxClassicLength = 8;
inline constexpr uint8_t kMaxFdLength = 64;

struct TCanFrame {
  uint32_t CanId = 0;  // bit 31 marks a 29-bit identifier
  uint8_t Length = 0;  // data bytes
  bool Fd = false;     // a CAN FD frame
  bool Brs = false;    // FD only: the data phase at the data bit rate
  uint8_t Data[kMaxFdLength] = {};
};

// Whether n data bytes are a length a CAN FD frame can have: 0 to 8, 12,
// 16, 20, 24, 32, 48 or 64.
bool IsFdLength(unsigned n);

// The lengths of DLC 9 to 15.
inline constexpr uint8_t kFdLongLengths[] = {12, 16, 20, 24, 32, 48, 64};

// The smallest CAN FD length of at least n bytes (64 for more).  Inline:
// every CAN FD frame sent asks it.
constexpr uint8_t FdLengthAtLeast(unsigned n) {
  if (n <= kMaxClassicLength) return static_cast<uint8_t>(n);
  for (uint8_t length : kFdLongLengths)
    if (length >= n) return length;
  return kMaxFdLength;
}

// The data length code of a frame length (an FD length; a classic frame's
// 0 to 8 are their own codes), and the length a code names in a CAN FD
// frame (9 to 15: 12 to 64 bytes).
uint8_t DlcOfLength(uint8_t length);
uint8_t FdLengthOfDlc(uint8_t dlc);
