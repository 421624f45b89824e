#pragma once
// Template frames written short in the tests' tables.

#include <algorithm>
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
