#pragma once
// A frame of the receive file in its decoded form (--receive-format
// decoded), for scripts: the frame's candump -L line with its direction
// mark, then, separated by tabs, the name of the message the databases
// know it by ("-" for none) and each signal the data carry as
// name=value[ unit][ value-table name]:
//   (1700000000.123456) vcan0 123#2A0F R<TAB>Engine<TAB>Speed=88.5 km/h<TAB>Gear=3 Drive
// Up to the first tab the line is the candump line, which python-can and
// canplayer read (cut -f1).  Units and value names come from a file: a
// control character in them, or a tab, is written '?', so that no line is
// ever split or steers a terminal.

#include <string>
#include <string_view>

#include "bus_frame.h"
#include "frame_decode.h"

std::string DecodedLine(const TBusFrame& frame, std::string_view port, const TMessageIndex& messages);

// The text with every control character (C0, DEL and C1, tabs too) as '?'.
std::string FieldText(std::string_view text);
