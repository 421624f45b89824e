#pragma once
// A template file as the command line runs it: the CAN timing of its lines
// 1 to 3 and its frames, read exactly as the window's LOAD reads them.  A
// template the window would refuse is refused with the same message, and
// so is one whose bit rate, sample point or SJW the window could not start
// with.

#include <optional>
#include <string>
#include <vector>

#include "link_block.h"
#include "template_file.h"

struct TTemplateRun {
  uint32_t CanBaud = 0;      // bit/s, one the adapter kind takes
  uint32_t SamplePoint = 0;  // percent
  uint32_t SjwPercent = 0;   // percent
  std::vector<TTemplateFrame> Frames;
};

// Reads the template at path for a run of the adapter kind (ak...), whose
// bit rates it must keep to; nullopt with the message in error when it
// cannot be read or used.
std::optional<TTemplateRun> ReadTemplateRun(const std::string& path, std::string& error,
                                            uint8_t adapterKind = akOstrik);
