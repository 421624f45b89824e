#pragma once
// Files written whole or not at all.  The text goes into a fresh file
// beside the target, is flushed to the disk, and only then takes the
// target's name, so that a full disk, a crash or a second writer never
// leaves a half-written template or settings file behind.

#include <string>
#include <string_view>

// Replaces the file at path by text, or creates it.  A file that exists
// keeps its permission bits (and, when root writes it, its owner); one the
// caller may not write is refused (EACCES) as writing it in place would
// be.  A symbolic link stays: the file it points to is replaced.  Returns 0
// or the errno of the step that failed; nothing is left behind then.
int ReplaceFileWhole(const std::string& path, std::string_view text);

// Creates the file at path with text, never replacing anything of that
// name, not even one that appeared a moment ago: EEXIST then.  Returns 0 or
// the errno of the step that failed; nothing is left behind then.
int CreateFileWhole(const std::string& path, std::string_view text);
