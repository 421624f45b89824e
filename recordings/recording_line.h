#pragma once
// One line of a CAN recording (a candump log or an ASC file) as its reader
// takes it: a CAN frame to make a template from, a frame of a kind that
// cannot go into one, a line that holds no frame, or a line that does not
// read.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// The latest time a recording's stamp can stand for, in microseconds:
// twelve digits of seconds and six of fraction, as ReadSeconds reads them.
// The readers refuse a line whose time lies beyond it (relative stamps of
// an ASC file add up), so that any two times of a recording subtract, and
// any time and a gap add, without overflow.
inline constexpr int64_t kLatestStampMicros = 999'999'999'999'999'999;

struct TLoggedFrame {
  int64_t Micros = 0;  // the time stamp, in microseconds: 0 to kLatestStampMicros
  uint32_t CanId = 0;  // as in templates: bit 31 marks a 29-bit identifier
  uint8_t Length = 0;
  bool Fd = false;     // a CAN FD frame: up to 64 bytes
  bool Brs = false;    // FD only: its data phase at the data bit rate
  uint8_t Data[64] = {};
};

enum class TLineKind : uint8_t {
  Frame,       // a classic CAN or CAN FD data frame
  Remote,      // a remote frame: it carries no data
  CanXl,       // a CAN XL frame: more than a template frame can hold
  ErrorFrame,  // an error frame
  Status,      // a status, error counter or event line of a TRC file
  NoFrame,     // a blank line, a header or comment line, an event of the recorder
  Malformed,   // a line that does not read
};

// The direction a recorder marked a frame line with: candump's " R" and
// " T" (python-can's log writer, Pellarin's CAN log of a run that
// receives), ASC's Rx and Tx; a plain candump line has none.
enum class TLineDirection : uint8_t { Unmarked, Rx, Tx };

struct TRecordingLine {
  TLineKind Kind = TLineKind::NoFrame;
  TLoggedFrame Frame;  // for Frame; for Remote its identifier and the length it asks for
  TLineDirection Direction = TLineDirection::Unmarked;
  std::string Bus;     // the interface or channel of a frame line, of every kind
  std::string Error;   // for Malformed: what is wrong, a phrase that follows "line N: "
};

// A line that does not read, and why.
TRecordingLine MalformedLine(std::string error);

// How messages show a line or a word of it: quoted, its control
// characters escaped and a long one cut short (quoted_text.h), so that a
// message stays one readable line and a recording never drives the
// terminal it is shown on.
std::string QuotedLine(std::string_view line);

// A time stamp of seconds with a fraction ("1436509052.249713", "0.3112509"),
// in microseconds, at most kLatestStampMicros; digits of the fraction
// beyond the sixth are dropped.  False for anything else.
bool ReadSeconds(std::string_view text, int64_t& micros);

// The blank- or tab-separated words of text, into words (emptied first, so
// that a reader can keep one vector for every line).
void SplitWords(std::string_view text, std::vector<std::string_view>& words);
