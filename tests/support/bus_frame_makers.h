#pragma once
// Frames seen on the bus, written short in the tests' tables.

#include <algorithm>
#include <cstdint>
#include <initializer_list>

#include "bus_frame.h"

inline TBusFrame BusFrameOf(uint32_t canId, std::initializer_list<uint8_t> data,
                            TBusDirection direction = TBusDirection::Rx, int64_t wallNs = 0) {
  TBusFrame f;
  f.Frame.CanId = canId;
  f.Frame.Length = static_cast<uint8_t>(data.size());
  std::copy(data.begin(), data.end(), f.Frame.Data);
  f.Direction = direction;
  f.WallNs = wallNs;
  return f;
}
