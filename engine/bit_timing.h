#pragma once
// The CAN bit timing as the adapter takes it: the three payload bytes of
// command 55h and the stepped settings they stand for.

#include <cstdint>
#include <string_view>

inline constexpr uint8_t kBitTimingCode = 0x55;

struct TBitTiming {
  int32_t Status = 0;           // 0, or 2 for a bit rate outside 15625..1000000
  uint8_t Payload[3] = {};      // SJW field << 6 | prescaler; two sample-point bytes
  std::string_view SampleText;  // "60%" .. "85%"
  std::string_view SjwText;     // "5%" .. "20%"
};

// Pure: sample point and SJW are clamped and stepped, the bit rate is
// checked (all three as unsigned numbers).  With Status 2 the rest is empty.
TBitTiming ComputeBitTiming(uint32_t bitRate, uint32_t samplePoint, uint32_t sjw);
