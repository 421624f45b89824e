#pragma once
// Frames heard and triggers, written short in the tests' tables.

#include <algorithm>
#include <cstdint>
#include <vector>

#include "bus_frame.h"
#include "trigger.h"

// Another node's data frame (bit 31 of canId: 29-bit).
inline TBusFrame HeardFrame(uint32_t canId, std::vector<uint8_t> data, uint8_t marks = 0) {
  TBusFrame heard;
  heard.Frame.CanId = canId;
  heard.Frame.Length = static_cast<uint8_t>(data.size());
  std::copy(data.begin(), data.end(), heard.Frame.Data);
  heard.Marks = marks;
  heard.Direction = TBusDirection::Rx;
  return heard;
}

// A trigger on an identifier (a template's form) with a mask and a data
// pattern: -1 stands for any byte.
inline TTrigger FrameTrigger(uint32_t canId, uint32_t mask = 0xFFFFFFFFu, std::vector<int> pattern = {},
                             uint16_t delayMs = 0) {
  TTrigger t;
  t.Kind = TTriggerKind::Frame;
  t.Id = ExactId(canId);
  t.Id.Mask &= mask;
  t.PatternLength = static_cast<uint8_t>(pattern.size());
  for (std::size_t i = 0; i < pattern.size(); ++i) {
    if (pattern[i] < 0) continue;
    t.Fixed |= uint64_t{1} << i;
    t.Pattern[i] = static_cast<uint8_t>(pattern[i]);
  }
  t.DelayMs = delayMs;
  return t;
}

inline TTrigger AbsenceTrigger(uint32_t canId, uint32_t silenceMs) {
  TTrigger t;
  t.Kind = TTriggerKind::Absent;
  t.Id = ExactId(canId);
  t.SilenceMs = silenceMs;
  return t;
}
