#pragma once
// Text that came from outside, from a file, a pipe or a line of input, as
// a message quotes it: on one line, and harmless to the terminal or the
// window that shows it.  A recording or a template handed over by someone
// else must not set the operator's terminal title or colours, nor echo a
// screenful of binary.
//
// Every control character is written as \x and its byte in two upper-case
// hexadecimal digits (an ESC is \x1B, a CR \x0D, a tab \x09): the C0 controls,
// DEL, the C1 controls U+0080 to U+009F (each of their two UTF-8 bytes), and
// every byte that is no part of valid UTF-8 (a Windows-1252 text's 'ä' is
// \xE4).  Printable ASCII and UTF-8 characters stay as they are, a backslash
// too, so that an escaped text escaped again comes out the same: a message
// that quotes another message quotes nothing twice.  A text of more than
// `most` characters (an escaped byte counts as one) is cut after them, with
// "..." in place of the rest.

#include <cstddef>
#include <string>
#include <string_view>

inline constexpr std::size_t kQuotedMost = 80;
// A path in a message is escaped but, up to any length a path can have,
// not cut: a message that names a file must name it whole.
inline constexpr std::size_t kQuotedPathMost = 4096;

// The text escaped and cut, without quotes, for messages whose own form
// puts them: '<text>' is not a valid integer value.
std::string EscapedText(std::string_view text, std::size_t most = kQuotedMost);

// The same between double quotes: "<text>".
std::string QuotedText(std::string_view text, std::size_t most = kQuotedMost);
