#pragma once
// What a run without a window prints: the status and error lines and the
// progress line on standard error, the table of frames on standard output.

#include <cstdint>
#include <string>
#include <vector>

#include "bus_load.h"
#include "template_file.h"

// "12.345 <text>": the seconds since the start, to the millisecond.
std::string StampedLine(double seconds, const std::string& text);

// "sent 12345 frames, 998 frames/s" for the progress line.
std::string ProgressText(uint64_t sent, uint64_t perSecond);
// ", bus load 12.0 % (planned 12.3 %)": what the frames counted over the
// last second took, after the progress text.
std::string LoadProgressText(double measured, const TPlannedLoad& planned);

// The header "frame\tid\tperiod_ms\tenabled\tsent" and one row per frame:
// its index, the identifier as the template's eight hex digits (bit 31
// kept), the period in decimal milliseconds, 1 or 0, and the frames sent.
std::string FrameTable(const std::vector<TTemplateFrame>& frames, const std::vector<uint32_t>& sent);
