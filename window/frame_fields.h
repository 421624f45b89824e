#pragma once
// A frame as the operator edits it in the window: the fields of the frame
// dialog and the byte cells of the grid, read and checked before anything
// reaches the table.  Plain text and values, no widgets.

#include <cstdint>
#include <string>

#include "frame_content.h"

// The frame dialog's fields as text, the way the operator types them.
struct TFrameFields {
  std::string Id;          // hexadecimal, without the 29-bit mark
  bool Extended = false;   // the 29-bit box
  int64_t Period = 0;      // milliseconds
  std::string Data;        // hexadecimal pairs, "11 22 33"; "" or "--" for none
  std::string Rules;       // rule words, "counter=1.0/4:0-14 checksum=0:crc8h2f@1234"
  bool Fd = false;         // a CAN FD frame: up to 64 bytes in its lengths
  bool Brs = false;        // FD only: bit-rate switching
};

// The fields that show a frame.
TFrameFields FieldsOf(const TFrameContent& frame);

// The frame the fields describe, or why not: a text for the operator,
// ending in a full stop.  Rules get the template reader's own checks and
// phrases.
struct TFrameFromFields {
  TFrameContent Frame;
  std::string Error;
};
TFrameFromFields FrameFromFields(const TFrameFields& fields);

// The frame with data byte `index` (0 to 7) set to value; a byte beyond
// the length extends the frame to it, the bytes between becoming 00 (an FD
// frame to the next length CAN FD has).
TFrameContent WithDataByte(TFrameContent frame, int index, uint8_t value);

// The frame without its last data byte (an empty frame stays empty); an
// FD frame above 8 bytes goes to the next shorter length CAN FD has.
TFrameContent WithoutLastByte(TFrameContent frame);

// "Period: 100 ms", and the rule words on a second line when there are any.
std::string FrameHint(const TFrameContent& frame);
