#pragma once
// The traffic log kept in memory: lines stored back to back in one buffer,
// exactly as they go to the file (each ended by CR LF), so a line costs
// little more than its text and a flush is one write.

#include <cstdint>
#include <ctime>
#include <initializer_list>
#include <string>
#include <string_view>

#include "new_file.h"

class TTrafficLog {
 public:
  // Appends stamp (10 digits) + ": " + text + CR LF.
  void Add(uint32_t elapsedMs, std::string_view text);
  // Appends a line of another form exactly as given, its line end included.
  void AddLine(std::string_view line);
  // Empties the log, unless a failed write left lines to keep: then
  // nothing goes until a later write has got them out.
  void Clear();
  // Writes every line into a new file: path, or where that name is taken
  // (two runs into one folder, two flushes within one second), the first
  // free one of path with _2, _3, ... before its extension.  No file is
  // ever replaced.  On success the log is empty afterwards; on failure
  // every line stays and is kept by Clear() until a later write succeeds,
  // and the errno is returned in err.  A file format's header and trailer
  // go before and after the lines.
  bool WriteTo(const std::string& path, int& err, std::string_view head = {}, std::string_view tail = {});
  // The same into a file created for it (CreateNewFiles), which it closes.
  bool WriteTo(TNewFile& file, int& err, std::string_view head = {}, std::string_view tail = {});
  // The same for a file made of the lines rather than holding them (a
  // binary format's): these pieces in their place.
  bool WriteMadeOf(TNewFile& file, int& err, std::initializer_list<std::string_view> pieces);
  // Drops everything, kept lines too.
  void Discard();

  std::size_t LineCount() const { return lines_; }
  const std::string& Text() const { return text_; }
  bool HasKeptLines() const { return kept_; }

 private:
  std::string text_;
  std::size_t lines_ = 0;
  bool kept_ = false;
};

// Bytes at positions first..last (counted from 1) as two upper-case hex
// digits and a blank each, or "No Data" when first > last.
std::string HexDump(const uint8_t* bytes, int32_t first, int32_t last);

// Elapsed milliseconds as exactly ten decimal digits.
std::string LogStamp(uint32_t elapsedMs);

// "DDMMYY_HHMMSS" for a local time: the name of a flush's files before
// their endings.
std::string LogFileStem(const std::tm& localTime);
// "DDMMYY_HHMMSS.log": the adapter log's file.
std::string LogFileName(const std::tm& localTime);
