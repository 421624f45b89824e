#pragma once
// The settings file <program folder>orvane.set: the operator's port text,
// adapter kind, template and log switches from one use to the next.
//
//   line 1  port text (at most 255 characters)
//   line 2  adapter-kind list index, decimal (0 Ostrik, 1 Varnel, 2 slcan, -1 none)
//   line 3  template list index, decimal (-1 none)
//   line 4  ALOG: "-1" checked, "0" not; read as any decimal number, non-zero = checked
//   line 5  CLOG: the same
//   line 6  the form of the CAN log: pellarin, candump, asc or blf
//   line 7  precise timing: "-1" on, "0" off, read as line 4
//   line 8  the data bit rate of CAN FD frames with bit-rate switching,
//           bit/s, decimal (0 none)
//   line 9  the data sample point in percent, decimal (50 to 95)
//   line 10 receiving: "-1" the runs hear the bus, "0" not, read as line 4
//
// Lines 6 to 10 are written only when one of them differs from its
// default (pellarin, off, 0, 75, on), so that a program that knows only the
// first five lines still reads the file as it always has: it never looks
// past line 5.  Lines 6 and 7 come in a pair, as do 8 and 9, and 8 and 9
// only after 6 and 7, line 10 only after all of them, at their fixed
// places.  A file without them reads as the defaults.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "data_phase_text.h"
#include "log_format.h"
#include "text_lines.h"

inline constexpr std::size_t kMaxPortText = 255;

// Nine lines of at most 255 characters: 64 KiB is far beyond any.
inline constexpr TTextLimits kSettingsLimits{.MostBytes = 1 << 16, .Kind = "settings file"};

// What is written; the defaults are the window's initial controls.
struct TSettingsValues {
  std::string PortText = "COM1";
  int32_t AdapterIndex = 0;
  int32_t TemplateIndex = -1;
  bool AdapterLog = false;
  bool CanLog = false;
  TLogFormat LogFormat = TLogFormat::Pellarin;
  bool PreciseTiming = false;
  uint32_t DataBitRate = 0;
  uint32_t DataSamplePoint = kDefaultDataSamplePoint;
  bool Receive = true;
};

// What was read, to be applied in this order.  Reading stops at the first
// line that does not convert: that value and all after it stay empty, and
// Error holds the message.  Index values are passed on as read; an index
// outside its list leaves that list without a selection (the caller's part).
struct TSettingsContent {
  bool Found = false;  // the file exists (ReadSettingsFile only)
  std::optional<std::string> PortText;
  std::optional<int32_t> AdapterIndex;
  std::optional<int32_t> TemplateIndex;
  std::optional<bool> AdapterLog;
  std::optional<bool> CanLog;
  // Empty also when the file ends before them: the defaults hold then.
  std::optional<TLogFormat> LogFormat;
  std::optional<bool> PreciseTiming;
  std::optional<uint32_t> DataBitRate;
  std::optional<uint32_t> DataSamplePoint;
  std::optional<bool> Receive;
  std::string Error;  // empty when all went well
};

std::string SettingsPath(const std::string& exeDir);

// Lines after the tenth are not looked at; a missing line reads as the
// empty text, so a short file fails at its first missing line from line 2
// to line 5.  Lines 6 to 10 may be missing.
TSettingsContent ParseSettingsLines(const std::vector<std::string>& lines);

// The lines to write: five; seven where line 6 or 7 is not its default;
// nine where line 8 or 9 is not; ten where line 10 is not.
std::vector<std::string> SettingsLines(const TSettingsValues& values);

// Reads the file when it exists; otherwise Found is false and all else empty.
TSettingsContent ReadSettingsFile(const std::string& exeDir);

// Replaces the file by the lines.  Returns "" or the I/O error text.
std::string WriteSettingsFile(const std::string& exeDir, const TSettingsValues& values);
