#pragma once
// Template files: <program folder>TEMPLATES/<n>.ini.  Line 0 is the title,
// lines 1 to 7 hold the CAN timing choices and the window geometry, and from
// line 8 on every line longer than 17 characters is one frame of the message
// table (frame_line.h), with its counter and checksum rules after the 39th
// character.  Lines are numbered from 0, here and in every message.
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

#include "frame_line.h"
#include "link_block.h"
#include "text_lines.h"

inline constexpr int kFirstFrameLine = 8;

// What the positions on lines 2 and 3 pick: the sample point and the SJW,
// in percent.
inline constexpr int32_t kSamplePoints[] = {60, 65, 70, 75, 80, 85};
inline constexpr int32_t kSjwPercents[] = {5, 10, 15, 20};
inline constexpr std::size_t kMaxFrames = 255;  // MessageCount is one byte

// The largest template is 255 frame lines of CAN FD frames with their
// rules, comments and database words: some 100 KiB.  A frame line's tail
// holds at most a database path (4096 bytes, three times that when every
// byte is written %XX) beside its rules and comment.
inline constexpr TTextLimits kTemplateLimits{.MostBytes = 1 << 20, .MostLineBytes = 1 << 16, .Kind = "template"};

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

// What the window keeps of the template whose frames are in the table:
// for each row of the table where its frame stands in the file, so that
// saving writes every frame back to its own line and leaves the rest of the
// file where it was.  template_table.h keeps it in step with the table's
// edits.
inline constexpr int kAddedRow = -1;

struct TTemplateRow {
  int Line = kAddedRow;  // the file line the frame stands on; kAddedRow: added since the last load or save
  bool Edited = false;   // the frame was changed since: its whole line is written anew
  std::string Tail;      // the tail of its line, verbatim (after the 39th character, or an FD frame's data)
};

struct TLoadedTemplate {
  int Number = -1;                 // -1: no template; saving writes nothing
  std::vector<TTemplateRow> Rows;  // row k stands for slot k: as many as MessageCount
  std::vector<int> DeletedLines;   // the lines of frames deleted since the last load or save
};

// "<n>.ini" and "<exeDir>TEMPLATES/<n>.ini"; exeDir ends with '/'.
std::string TemplateFileName(int n);
std::string TemplatePath(const std::string& exeDir, int n);

// "Template <fileName>": how messages name a template.
std::string TemplateLabel(std::string_view fileName);

// "List index out of bounds (<index>)": a template too short for lines 1 to 7.
std::string IndexOutOfBoundsText(std::size_t index);

// Reads the settings lines and the frames from a template's lines.
// fileName ("3.ini") names the file in the messages about frame lines.
TTemplateContent ParseTemplateLines(std::vector<std::string> lines, std::string_view fileName);

// Reads template n.  No such file (n = -1 included): Found is false and all
// else empty.  A file that cannot be read: Found with Error.
TTemplateContent LoadTemplateFile(const std::string& exeDir, int n);

// The record to keep after loading template n: the template itself, with
// each frame's line and tail, when it loaded without a fault; otherwise
// none.
TLoadedTemplate LoadedTemplateOf(int n, const TTemplateContent& content);

// Replaces the message table by the frames (at most kMaxFrames): Enabled,
// CanId, Period, Data, Length, Dlc, the rules and MessageCount.  SentCount
// and LastSent are left for the next bring-up.  Only while no run is
// wanted.
void FillMessageTable(TLinkBlock& block, const std::vector<TTemplateFrame>& frames);

// Saving as a step on the file's lines as they are now.  Lines 1 to 7 :=
// the values in decimal.  Row k (table[k], with loaded.Rows[k]) is written
// on its line: an unedited frame's line keeps every character but the
// first, which becomes its flag ('1' or '0'); an edited frame's line is
// written anew (FrameLineText: the layout, its tail after the 39th
// character, the rule words rewritten to its rules).  Rows added since go
// right after the line of the row above them that has one (right after
// line 7 when none has), in table order.  The lines of deleted frames are
// removed.  Every other line stays as it is, in its place.
//
// The file may have been changed by another program since it was read.  A
// row keeps its line only while that is still a frame line, below the
// line of the row before it and not a deleted frame's: otherwise the row
// is written as though added, and the line stays.  So the file always ends
// up with every frame of the table, in the table's order.
//
// rowLines gets the line each row now stands on.  Fewer than eight lines:
// returns the index error and leaves lines as they were; otherwise "".
std::string UpdateTemplateLines(std::vector<std::string>& lines, const TTemplateSettings& values,
                                const TLoadedTemplate& loaded, const std::vector<TTemplateFrame>& table,
                                std::vector<int>& rowLines);

// The outcome of writing a new template: its number, or why none was
// written.
struct TNewTemplate {
  int Number = -1;
  std::string Error;
};

// The record of a template just written: row k on line rowLines[k],
// none edited, none deleted.
TLoadedTemplate SavedTemplate(int number, const std::vector<std::string>& lines, const std::vector<int>& rowLines);

// The lines of a new template: the title (its line breaks made blanks),
// lines 1 to 7 from values, then each frame's line as FrameLineText writes
// it; rowLines gets the line each frame stands on.
std::vector<std::string> NewTemplateLines(std::string_view title, const TTemplateSettings& values,
                                          const std::vector<TTemplateFrame>& frames, std::vector<int>& rowLines);

// The lines as <exeDir>TEMPLATES/<n>.ini with the lowest n from 0 to
// maxNumber that names nothing yet, created exclusively as "Save as new
// template" creates its file (the folder made if missing, a number taken
// meanwhile passed over).  Number is n, or Error names the file or folder
// and the reason.  Window thread.
TNewTemplate CreateNextTemplateFile(const std::string& exeDir, const std::vector<std::string>& lines, int maxNumber);
