#pragma once
// A file written beside its name and only then given it, so that nobody
// ever sees it half written: the two steps that files written whole share.

#include <string>
#include <string_view>

// A fresh file beside path, ".<name>.<pid>-<serial>", created exclusively
// for writing, so that two writers never share one.  0 with its name in
// aside and its descriptor in fd, or the errno.
int OpenAside(const std::string& path, std::string& aside, int& fd);

// Writes all of bytes to fd, however many writes it takes; 0 or the errno.
int WriteAllBytes(int fd, std::string_view bytes);

// Gives the file aside the name path unless that name is taken (EEXIST),
// in one step that nobody sees half done; file systems without an
// exclusive rename get a hard link, and aside is removed.  0 or the errno;
// aside stays on failure.
int NameExclusively(const std::string& aside, const std::string& path);
