#pragma once
// Template files: <program folder>TEMPLATES/<n>.ini.  Line 0 is the title,
// lines 1 to 7 hold the CAN timing choices and the window geometry, and from
// line 8 on every line longer than 17 characters is one frame of the message
// table.  Lines are numbered from 0, here and in every message.
//
// Reading and writing are pure steps on the file's lines; the window applies
// what they return.  A template is written back only if it is the one whose
// frames are in the table and it loaded without a fault, so that one
// template's enable flags never land in another template's file.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "link_block.h"

inline constexpr int kFirstFrameLine = 8;

// What the positions on lines 2 and 3 pick: the sample point and the SJW,
// in percent.
inline constexpr int32_t kSamplePoints[] = {60, 65, 70, 75, 80, 85};
inline constexpr int32_t kSjwPercents[] = {5, 10, 15, 20};
inline constexpr std::size_t kMaxFrames = 255;  // MessageCount is one byte

struct TTemplateFrame {
  bool Enabled = false;
  uint32_t Period = 0;  // milliseconds
  uint32_t CanId = 0;   // bit 31 marks a 29-bit identifier
  uint8_t Data[8] = {};
  uint8_t Length = 0;   // also the Dlc
  int Line = 0;         // index of the file line it came from
};

// Lines 1 to 7 in file order: what saving writes.
struct TTemplateSettings {
  int32_t CanBaud = 0;
  int32_t SampleIndex = -1;  // position in the sample-point list, -1 = none
  int32_t SjwIndex = -1;     // position in the SJW list, -1 = none
  int32_t ClientHeight = 0;
  int32_t ClientWidth = 0;
  int32_t Top = 0;
  int32_t Left = 0;
};

struct TTemplateContent {
  bool Found = false;  // a file of that number exists (LoadTemplateFile only)
  std::vector<std::string> Lines;
  // Lines 1 to 7 as read, to be applied in this order.  Reading stops at the
  // first line that is missing or does not convert: that value and all after
  // it stay empty, and Error says why.
  std::optional<int32_t> CanBaud, SampleIndex, SjwIndex, ClientHeight, ClientWidth, Top, Left;
  // The table: empty unless lines 1 to 7 all converted and every frame line
  // is sound.  A refused table is refused whole.
  std::vector<TTemplateFrame> Frames;
  std::string Error;  // empty when all went well
};

// What the window keeps of the template whose frames are in the table.
struct TLoadedTemplate {
  int Number = -1;              // -1: nothing is written back at close
  std::vector<int> FrameLines;  // the file line of slot k's frame
};

struct TFrameFlag {
  int Line = 0;
  bool Enabled = false;
};

// "<n>.ini" and "<exeDir>TEMPLATES/<n>.ini"; exeDir ends with '/'.
std::string TemplateFileName(int n);
std::string TemplatePath(const std::string& exeDir, int n);

// A line whose length, capped at 39, is more than 17.
bool IsFrameLine(std::string_view line);

// "List index out of bounds (<index>)": a template too short for lines 1 to 7.
std::string IndexOutOfBoundsText(std::size_t index);

// Reads the settings lines and the frames from a template's lines.
// fileName ("3.ini") names the file in the messages about frame lines.
TTemplateContent ParseTemplateLines(std::vector<std::string> lines, std::string_view fileName);

// Reads template n.  No such file (n = -1 included): Found is false and all
// else empty.  A file that cannot be read: Found with Error.
TTemplateContent LoadTemplateFile(const std::string& exeDir, int n);

// The record to keep after loading template n: the template itself when it
// loaded without a fault, otherwise none.
TLoadedTemplate LoadedTemplateOf(int n, const TTemplateContent& content);

// Replaces the message table by the frames (at most kMaxFrames): Enabled,
// CanId, Period, Data, Length, Dlc and MessageCount.  SentCount and LastSent
// are left for the next bring-up.  Only while no run is wanted.
void FillMessageTable(TLinkBlock& block, const std::vector<TTemplateFrame>& frames);

// The enable flags of the table's slots with the lines they came from.
std::vector<TFrameFlag> FrameFlags(const TLinkBlock& block, const std::vector<int>& frameLines);

// Lines 1 to 7 := the values in decimal; each flag as '1' or '0' into the
// first character of its line, when that line is still a frame line; every
// other character and line unchanged.  Fewer than eight lines: returns the
// index error and leaves lines as they were; otherwise returns "".
std::string UpdateTemplateLines(std::vector<std::string>& lines, const TTemplateSettings& values,
                                const std::vector<TFrameFlag>& flags);

// Writes the values and the table's flags back into the loaded template.
// Nothing is written when no template is loaded or its file is gone.
// Returns "" or the error text.
std::string SaveTemplateFile(const std::string& exeDir, const TLoadedTemplate& loaded,
                             const TTemplateSettings& values, const TLinkBlock& block);
