#pragma once
// A frame as a line of can-utils' candump -L, the form candump, canplayer
// and python-can exchange: "(1700000000.123456) can0 123#1122".  A 29-bit
// identifier has eight digits; a CAN FD frame "##" and a flags digit
// (1: BRS, 2: ESI) before its data; a remote frame "R" and its length when
// it asks for any; an error frame its class word with the kernel's error
// flag (20000000h) as a 29-bit identifier and its eight bytes.  With
// direction marks, a data or remote frame ends in " R" (received) or " T"
// (sent), as python-can's log writer ends them; an error frame never does.

#include <string>
#include <string_view>

#include "bus_frame.h"

std::string CandumpFrameText(const TBusFrame& frame, std::string_view port, bool markDirection);
// The same line at the end of line: a writer of many lines makes no string
// for each.
void AppendCandumpFrameText(std::string& line, const TBusFrame& frame, std::string_view port, bool markDirection);
