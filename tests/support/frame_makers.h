#pragma once
// Template frames written short in the tests' tables.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "frame_line.h"

inline TTemplateFrame TemplateFrame(bool enabled, uint32_t period, uint32_t canId, std::vector<uint8_t> data,
                                    TFrameRules rules = {}, std::string tail = "") {
  TTemplateFrame frame;
  frame.Enabled = enabled;
  frame.Period = period;
  frame.CanId = canId;
  std::copy(data.begin(), data.end(), frame.Data);
  frame.Length = static_cast<uint8_t>(data.size());
  frame.Rules = rules;
  frame.Tail = std::move(tail);
  return frame;
}

// The same as a CAN FD frame, with or without bit-rate switching.
inline TTemplateFrame FdTemplateFrame(bool brs, uint32_t period, uint32_t canId, std::vector<uint8_t> data,
                                      TFrameRules rules = {}, std::string tail = "") {
  TTemplateFrame frame = TemplateFrame(true, period, canId, std::move(data), rules, std::move(tail));
  frame.Fd = true;
  frame.Brs = brs;
  return frame;
}

// Bytes 0, 1, 2 ... count-1: an FD payload whose every byte tells its place.
inline std::vector<uint8_t> CountingBytes(std::size_t count) {
  std::vector<uint8_t> bytes(count);
  for (std::size_t i = 0; i < count; ++i) bytes[i] = static_cast<uint8_t>(i);
  return bytes;
}
