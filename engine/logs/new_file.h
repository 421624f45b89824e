#pragma once
// Log files are never replaced: each one is created under a name nobody
// has taken, and appears under it only once it is written whole; a write
// that fails leaves no part of it behind.  The files of one flush (the
// adapter log and a CAN log of its own) share one name and differ only in
// their endings, so that they are seen to belong together and never take
// each other's names.

#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

// One file of a flush, by its ending: ".log", ".candump.log", ".asc", ".blf".
struct TNewFile {
  explicit TNewFile(std::string_view ending) : Ending(ending) {}
  std::string Ending;
  std::string Stem;   // the flush's name without its number
  int Number = 0;     // the number its name was chosen under (1: none)
  std::string Path;   // the name it is to take, or the one its creation failed under
  std::string Aside;  // where it is written until it takes its name
  int Fd = -1;        // open for writing (its file aside) once created
  int Err = 0;        // the errno of its creation
};

// Chooses each file's name as stem + its ending; where any name of the
// family (stem + each ending of `family`; the files' own count in it
// whether listed or not) is taken (two runs into one folder, two flushes
// within one second), as stem + "_2" + its ending, then "_3", ...: the first
// number under which every name of the family is free, so that files of
// one number are of one flush.  Each file is created aside, ready to be
// written (aside_file.h).  A file that cannot be created (a folder without
// write access, a name too long) has Err and the Path it was meant for;
// the others are created all the same.
void CreateNewFiles(const std::string& stem, const std::vector<std::string_view>& family, std::vector<TNewFile>& files);

// One file alone: stem + ending, or the first free number before the ending.
TNewFile CreateNewFile(const std::string& stem, std::string_view ending);

// Writes the pieces, one after another, into a file CreateNewFiles
// created, closes it and gives it its name (should another run have taken
// that name meanwhile, the next free number's).  0, or the errno of the
// failure (of its creation, if it was not created), and then no part of
// the file is left.
int WriteNewFile(TNewFile& file, std::initializer_list<std::string_view> pieces);
