#pragma once
// A program's usage as --help prints it, laid out from the program's usage
// text: a text file beside its sources (headless/usage.txt,
// tools/emulator/usage.txt), compiled in by the build and made into its
// manual page too (scripts/make-manual-page), so that the two say the same.
// The text's first lines are the ways to start the program, one a line,
// without its name; a line that begins with a space goes on with the one
// above.  After the first blank line comes the rest, as it is printed.

#include <string>

// The ways to start the program, each after its name:
//   usage: NAME RUN-WORDS FIRST-WAY
//               ITS NEXT LINE
//          NAME SECOND-WAY
// RUN-WORDS (or nothing) begin the first way's arguments.
std::string LaidOutSynopsis(const std::string& name, const std::string& runWords, const std::string& text);

// The synopsis, a blank line, ABOUT (a paragraph of this program's own,
// ending in a line's end, and a blank line after it) and the rest.
std::string LaidOutUsage(const std::string& name, const std::string& runWords, const std::string& text,
                         const std::string& about);
