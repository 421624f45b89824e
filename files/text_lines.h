#pragma once
// Text files kept as lists of lines, as templates and the settings file are:
// 8-bit text whose bytes are kept exactly as they are.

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

// Reads the whole file into lines.  On failure returns false and puts the
// I/O error text into error.
bool ReadLines(const std::string& path, std::vector<std::string>& lines, std::string& error,
               TLineBreaks breaks = TLineBreaks::CrOrLfOrCrLf);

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
