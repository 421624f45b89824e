#pragma once
// The text of a DBC file as UTF-8.  DBC files carry no word on their
// encoding: the tools that write most of them write Windows-1252 (degree
// signs, umlauts, the euro sign in units, value names and comments), newer
// ones UTF-8.  A file whose bytes are valid UTF-8 is read as UTF-8 (a
// Windows-1252 text with any byte above 7Fh is almost never valid UTF-8
// by chance); any other is read as Windows-1252 and converted, so that
// everything shown is UTF-8.  The five bytes that Windows-1252 leaves
// undefined (81h, 8Dh, 8Fh, 90h, 9Dh) become the control characters of the
// same number, as Windows itself converts them: no byte is ever lost.

#include <string>
#include <string_view>

bool IsValidUtf8(std::string_view bytes);

// Windows-1252 to UTF-8.
std::string Cp1252ToUtf8(std::string_view bytes);

struct TDbcText {
  std::string Utf8;       // without a leading byte order mark
  bool FromCp1252 = false;
};

TDbcText DbcTextOf(std::string_view bytes);
