#pragma once
// A line of a candump log (can-utils' `candump -L`, read by canplayer):
//   (1436509052.249713) can0 123#11223344
// the time stamp in seconds, the interface, and the frame: an identifier of
// 3 hexadecimal digits (11-bit) or 8 (29-bit), '#' and the data bytes as
// pairs of digits (a '.' may stand between two bytes, "_X" after eight
// bytes gives a raw DLC of 9 to F).  "123#R" is a remote frame, "123##1..."
// a CAN FD frame (the digit after "##" its flags, bit 0 BRS, then up to 64
// bytes in a length CAN FD has), "123###..." a CAN XL frame, an 8-digit
// identifier with bit 29 set an error frame.  A
// fourth word R or T (received, transmitted), as asc2log writes it, is
// taken too, and so is a CR before the line end.

#include <string_view>

#include "recording_line.h"

TRecordingLine ReadCandumpLine(std::string_view line);
