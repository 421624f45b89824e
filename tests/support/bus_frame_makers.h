#pragma once
// Frames of the bus written short in the tests' tables: a frame as the
// receive ring and the logs carry it, and an slcan frame line's frame.

#include <algorithm>
#include <cstdint>
#include <vector>

#include "bus_frame.h"
#include "slcan_protocol.h"

inline TBusFrame BusFrameOf(uint32_t canId, const std::vector<uint8_t>& data,
                            TBusDirection direction = TBusDirection::Rx, int64_t wallNs = 0) {
  TBusFrame f;
  f.Frame.CanId = canId;
  f.Frame.Length = static_cast<uint8_t>(data.size());
  std::copy(data.begin(), data.end(), f.Frame.Data);
  f.Direction = direction;
  f.WallNs = wallNs;
  return f;
}

inline TBusFrame HeardFrame(uint32_t canId, const std::vector<uint8_t>& data, uint8_t marks = 0,
                            TBusDirection direction = TBusDirection::Rx) {
  TBusFrame f = BusFrameOf(canId, data, direction);
  f.Marks = marks;
  return f;
}

inline TSlcanFrame SlcanFrameOf(uint32_t id, std::vector<uint8_t> data, bool extended = false) {
  TSlcanFrame frame;
  frame.Id = id;
  frame.Extended = extended;
  frame.Length = static_cast<uint8_t>(data.size());
  std::copy(data.begin(), data.end(), frame.Data.begin());
  return frame;
}
