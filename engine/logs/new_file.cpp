#include "new_file.h"

#include <unistd.h>

#include <cerrno>
#include <filesystem>

#include "aside_file.h"

namespace {

// How many files of one name a folder takes; a write after that fails and
// keeps its lines for the next.
constexpr int kNamesPerStem = 1000;

// "x.log", then "x_2.log", "_3", ... for n = 1, 2, 3, ...
std::string NthName(const std::string& path, int n) {
  if (n == 1) return path;
  std::filesystem::path name(path);
  std::string file = name.stem().string();
  file += '_';
  file += std::to_string(n);
  file += name.extension().string();
  return name.replace_filename(file).string();
}

// Gives aside the first of the names that nobody has taken, so that no
// other run's file is ever replaced.
int NameFirstFree(const std::string& aside, const std::string& path) {
  for (int n = 1; n <= kNamesPerStem; ++n) {
    const int err = NameExclusively(aside, NthName(path, n));
    if (err != EEXIST) return err;
  }
  return EEXIST;
}

}  // namespace

int WriteNewFile(const std::string& path, std::initializer_list<std::string_view> pieces) {
  std::string aside;
  int fd = -1;
  if (const int err = OpenAside(path, aside, fd)) return err;
  int err = 0;
  for (const std::string_view piece : pieces)
    if (err == 0) err = WriteAllBytes(fd, piece);
  // A full disk may only show itself at the close.
  if (::close(fd) != 0 && err == 0) err = errno != 0 ? errno : EIO;
  if (err == 0) err = NameFirstFree(aside, path);
  if (err != 0) ::unlink(aside.c_str());
  return err;
}
