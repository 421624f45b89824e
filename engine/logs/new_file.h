#pragma once
// Log files are never replaced: each one is created under a name nobody
// has taken, and appears under it only once it is written whole; a write
// that fails leaves no part of it behind.

#include <initializer_list>
#include <string>
#include <string_view>

// Writes the pieces, one after another, into a new file beside path
// (aside_file.h), then gives it the name path, or where that name is taken
// (two runs into one folder, two flushes within one second, two logs of
// one flush), the first free one of path with _2, _3, ... before its
// extension.  0, or the errno of the failure, and then no part of the file
// is left.
int WriteNewFile(const std::string& path, std::initializer_list<std::string_view> pieces);
