#pragma once
// What the grid and the tests read back of a slot: the bytes of the last
// frame the adapter confirmed.

#include <cstdint>
#include <vector>

#include "frame_content.h"

// The first count bytes of the last confirmed frame of a slot, as a
// reader takes them.
inline std::vector<uint8_t> SentBytes(const TMessageSlot& slot, std::size_t count = 8) {
  uint8_t data[kMaxFdLength] = {};
  LoadSentData(slot, data);
  return std::vector<uint8_t>(data, data + count);
}
