#include "new_file.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "aside_file.h"

namespace {

// How many names of one stem a folder takes; a write after that fails and
// keeps its lines for the next.
constexpr int kNamesPerStem = 1000;

// "x" + ending, then "x_2" + ending, "_3", ... for n = 1, 2, 3, ...
std::string NthName(const std::string& stem, int n, std::string_view ending) {
  std::string name = stem;
  if (n > 1) name += '_' + std::to_string(n);
  name += ending;
  return name;
}

bool Taken(const std::string& path) {
  struct stat st {};
  return ::lstat(path.c_str(), &st) == 0;
}

bool FamilyFree(const std::string& stem, int n, const std::vector<std::string_view>& family,
                const std::vector<TNewFile>& files) {
  for (const std::string_view ending : family)
    if (Taken(NthName(stem, n, ending))) return false;
  return std::none_of(files.begin(), files.end(),
                      [&](const TNewFile& f) { return Taken(NthName(stem, n, f.Ending)); });
}

void CreateAside(TNewFile& file, const std::string& stem, int n) {
  file.Stem = stem;
  file.Number = n;
  file.Path = NthName(stem, n, file.Ending);
  file.Err = OpenAside(file.Path, file.Aside, file.Fd);
  if (file.Err != 0) file.Fd = -1;
}

// The file's name, or where another run took it since it was chosen, the
// next free number's.
int TakeName(TNewFile& file) {
  for (int n = file.Number; n <= kNamesPerStem; ++n) {
    const std::string path = NthName(file.Stem, n, file.Ending);
    const int err = NameExclusively(file.Aside, path);
    if (err != EEXIST) {
      if (err == 0) file.Path = path;
      return err;
    }
  }
  return EEXIST;
}

}  // namespace

void CreateNewFiles(const std::string& stem, const std::vector<std::string_view>& family, std::vector<TNewFile>& files) {
  for (int n = 1; n <= kNamesPerStem; ++n) {
    if (!FamilyFree(stem, n, family, files)) continue;
    for (TNewFile& file : files) CreateAside(file, stem, n);
    return;
  }
  for (TNewFile& file : files) {
    file.Path = NthName(stem, kNamesPerStem, file.Ending);
    file.Err = EEXIST;
  }
}

TNewFile CreateNewFile(const std::string& stem, std::string_view ending) {
  std::vector<TNewFile> files{TNewFile(ending)};
  CreateNewFiles(stem, {}, files);
  return files[0];
}

int WriteNewFile(TNewFile& file, std::initializer_list<std::string_view> pieces) {
  if (file.Fd < 0) return file.Err != 0 ? file.Err : EBADF;
  int err = 0;
  for (const std::string_view piece : pieces)
    if (err == 0) err = WriteAllBytes(file.Fd, piece);
  // A full disk may only show itself at the close.
  if (::close(file.Fd) != 0 && err == 0) err = errno != 0 ? errno : EIO;
  file.Fd = -1;
  if (err == 0) err = TakeName(file);
  if (err != 0) ::unlink(file.Aside.c_str());
  return err;
}
