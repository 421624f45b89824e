#pragma once
// Whether a file is a DBC database rather than a recording of a bus, for
// the one command that makes a template of either: by its name (".dbc" in
// any case), else by its first word, one of the keywords a DBC file opens
// with (VERSION, NS_, BS_, BU_, BO_ ...).  A recording opens otherwise: a
// candump line with "(", an ASC file with "date" or a comment.

#include <string>
#include <string_view>

// The first bytes of a file (a few hundred suffice).
bool OpensLikeDbc(std::string_view start);

// By the name, else by the first bytes of the file, if it is a plain file;
// a pipe is never read here, so that its bytes stay for the reader.
bool IsDbcFile(const std::string& path);
