#pragma once
// Command frames as the program sends them, for driving the emulator.

#include <cstdint>
#include <vector>

#include "slave_line.h"

inline TBytes Frame(uint8_t code, TBytes body) {
  TBytes frame{code, static_cast<uint8_t>(body.size())};
  frame.insert(frame.end(), body.begin(), body.end());
  return frame;
}

inline TBytes Repeated(const TBytes& group, size_t times) {
  TBytes bytes;
  for (size_t i = 0; i < times; ++i) bytes.insert(bytes.end(), group.begin(), group.end());
  return bytes;
}

inline TBytes Filter(TBytes tail, size_t groups) {
  TBytes body = Repeated({0xFF, 0x5F, 0xFF, 0xFF}, groups);
  body.insert(body.end(), tail.begin(), tail.end());
  return body;
}

// 500000 bit/s, sample point 80 %, SJW 15 %.
inline TBytes BitTiming() { return Frame(0x55, {0x81, 0xFE, 0x03}); }
inline TBytes Empty(uint8_t code) { return Frame(code, {}); }
// Identifier 123h with eight data bytes.
inline TBytes CanFrame() { return Frame(0x60, {0x24, 0x0C, 0x00, 0x00, 1, 2, 3, 4, 5, 6, 7, 8}); }

inline std::vector<TBytes> OstrikBringUp() {
  return {Empty(0x52), BitTiming(), Frame(0x53, Filter({}, 8)), Empty(0x52)};
}

// 59h goes at 2000000 baud, the rest at 833333.
inline std::vector<TBytes> VarnelBringUp() {
  return {Frame(0x59, TBytes(32, 0x00)), Empty(0x5F), Empty(0x52), Empty(0x90),
          Empty(0x91), BitTiming(), Frame(0x53, Filter({}, 8)), Frame(0x92, Filter({0, 0}, 5)),
          Frame(0x93, Filter({0, 0}, 5)), Empty(0x52), Empty(0x90), Empty(0x91)};
}

inline std::vector<TBytes> OstrikShutDown() {
  return {BitTiming(), Frame(0x53, TBytes(32, 0xFF)), Empty(0x52)};
}

inline std::vector<TBytes> VarnelShutDown() {
  TBytes closing(20, 0xFF);
  closing.insert(closing.end(), {0x3F, 0x00});
  return {BitTiming(), Frame(0x53, TBytes(32, 0xFF)), Frame(0x92, closing), Frame(0x93, closing),
          Empty(0x52), Empty(0x90), Empty(0x91)};
}

inline uint32_t BaudFor(const TBytes& frame) { return frame.at(0) == 0x59 ? 2000000 : 833333; }
