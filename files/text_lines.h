#pragma once
// Text files kept as lists of lines, as templates and the settings file are:
// 8-bit text whose bytes are kept exactly as they are.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

// Where a line ends: templates end lines at CR, LF or CR LF; the settings
// file only at LF or CR LF, so a lone CR there stays part of its line.
enum class TLineBreaks { CrOrLfOrCrLf, LfOrCrLf };

// Splits at the given breaks.  A break at the very end opens no further
// line, so "a\r\n" is one line and an empty text is no line at all.
std::vector<std::string> SplitLines(std::string_view text, TLineBreaks breaks = TLineBreaks::CrOrLfOrCrLf);

// Every line, the last one too, followed by CR LF.
std::string JoinLines(const std::vector<std::string>& lines);

// The most a text file of one kind holds, well beyond any real one, so
// that a wrong path (/dev/zero), a pipe that never ends or a file of
// gigabytes is refused at once rather than read until memory runs out.
struct TTextLimits {
  std::size_t MostBytes = 0;
  std::size_t MostLineBytes = 0;  // 0: none but MostBytes
  const char* Kind = "";          // "template": how a refusal names what the file should be
};

// Reads the whole file into lines, from whatever the path names (a plain
// file, a named pipe, /dev/stdin); a pipe that gives nothing for
// kWholeFileStall without ending is refused.  On failure returns false and
// puts the reason into error: the I/O error text, or the bound the file
// went past ("larger than 1 MiB, more than any template holds").
bool ReadLines(const std::string& path, std::vector<std::string>& lines, std::string& error,
               const TTextLimits& limits, TLineBreaks breaks = TLineBreaks::CrOrLfOrCrLf);

// Replaces the file by the lines, written whole (ReplaceFileWhole): the
// file is the old one or the new one, never half of each.  On failure
// returns false and puts the I/O error text into error.
bool WriteLines(const std::string& path, const std::vector<std::string>& lines, std::string& error);

// "File access denied" for EACCES and EPERM, otherwise "I/O error <errno>".
std::string IoErrorText(int err);

// True when path names a plain file (following links); folders, devices and
// pipes do not count, so that reading one never blocks or fails oddly.
bool FileExists(const std::string& path);

// What a path names, following links, for a reader that takes any file it
// is given: nothing there, a folder, or something to read from, which
// ReadLines reads to its end whether or not it can seek or tell its size
// (a plain file, /dev/stdin, a named pipe, a process substitution).  A path
// whose kind cannot be told (a folder on the way that may not be searched)
// counts as something to read from, so that the reading names the fault.
enum class TPathKind { Missing, Folder, Readable };
TPathKind KindOfPath(const std::string& path);
