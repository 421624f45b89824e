#pragma once
// One frame as a line of text, in the template's own layout.  A classic
// frame, by character position:
//   1 0064 00000100 11 22 33
// the enable flag, the period in milliseconds as 4 hexadecimal digits, the
// identifier as 8 (bit 31 marks a 29-bit identifier) and up to eight data
// bytes as pairs; only the first 39 characters hold the frame, and what
// follows the 39th character is the line's tail: rule words
// (frame_rule_words.h) and comments.
//
// A CAN FD frame, by words, its kind between the period and the identifier:
//   1 0064 FD 000001A0 11 22 33 44 55 66 77 88 99 AA BB CC
//   1 0064 FD+BRS 000001A0 ...          (bit-rate switching)
// Readers of the format without FD find a blank or '+' among characters 8
// to 15, where they want the identifier's hexadecimal digits, and refuse
// the whole template: an FD frame is never sent cut to 8 bytes.  Its data
// are words of two hexadecimal digits (or "--" for none) in one of the
// lengths of CAN FD; they end at "--" or at two blanks before the tail
// (rule words and comments, as after a classic line's 39th character).
//
// Templates, the window's Copy and Paste and the write-back of edited
// frames all read and write frame lines here, so that a line means the
// same wherever it goes.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "frame_content.h"

inline constexpr std::size_t kFrameLineHead = 39;  // characters that hold the frame

struct TTemplateFrame {
  bool Enabled = false;
  uint32_t Period = 0;  // milliseconds
  uint32_t CanId = 0;   // bit 31 marks a 29-bit identifier
  uint8_t Data[kMaxFdLength] = {};
  uint8_t Length = 0;   // also the Dlc
  TFrameRules Rules{};  // counter and checksum, from the tail's rule words
  std::string Tail{};   // the text after the 39th character, verbatim
  int Line = 0;         // index of the file line it came from
  bool Fd = false;      // a CAN FD frame
  bool Brs = false;     // FD only: bit-rate switching
};

// The frame's part that goes into a slot, and back (Enabled and Tail are
// the caller's).
TFrameContent ContentOf(const TTemplateFrame& frame);
TTemplateFrame FrameWith(const TFrameContent& content, bool enabled, std::string tail);

// A line whose length, capped at 39, is more than 17.
bool IsFrameLine(std::string_view line);

// Reads one frame line into frame: every field but Line.  Returns "" or
// what is wrong, as a phrase that follows "line N: " in a message: a line
// too short to be a frame line, a period or identifier that is not plain
// hexadecimal (a frame with a period or identifier nobody wrote must never
// be sent), an FD line whose
// data are not two-digit words or not of a CAN FD length (padding is never
// guessed), a rule word before a classic line's 40th character (its
// letters would be read as data bytes), a rule word that does not read,
// rules that do not fit the frame.
std::string ReadFrameLine(std::string_view line, TTemplateFrame& frame);

// The tail of a frame line as ReadFrameLine finds it (for a line that does
// not read, what follows its 39th character).
std::string FrameLineTail(std::string_view line);

// The frame as its line.  Classic: flag '1' or '0', the period as 4
// upper-case hexadecimal digits (a period above FFFFh, which no field can
// hold, as FFFF), the identifier as 8, the data as upper-case pairs
// separated by blanks or "--" for none; when the tail, with its rule words
// rewritten to frame.Rules (RewriteRuleWords), is not empty, the head is
// padded with blanks to 39 characters and the tail follows, so that no
// reader takes rule text for data.  FD: the same with "FD" or "FD+BRS"
// before the identifier and all its data bytes; the tail after two blanks
// (as it stands when it begins with two), behind "--" when its first word
// is two hexadecimal digits.
std::string FrameLineText(const TTemplateFrame& frame);

// Copy: the frames' lines, each ended by LF.
std::string FrameLinesText(const std::vector<TTemplateFrame>& frames);

// Paste: every line of text that is not blank must be a frame line; lines
// end at CR, LF or CR LF.  Either all of them as frames (Line is the line's
// index in text, from 0), or none and Error:
// "Pasted line <n, from 1>: <what is wrong>; nothing was pasted."
struct TPastedFrames {
  std::vector<TTemplateFrame> Frames;
  std::string Error;
};
TPastedFrames ReadPastedFrames(std::string_view text);
