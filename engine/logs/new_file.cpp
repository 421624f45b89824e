#include "new_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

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

bool OneOfTheFiles(const std::vector<TNewFile>& files, std::string_view ending) {
  return std::any_of(files.begin(), files.end(), [&](const TNewFile& f) { return f.Ending == ending; });
}

void Forget(TNewFile& file) {
  if (file.Fd >= 0) {
    ::close(file.Fd);
    ::unlink(file.Path.c_str());
  }
  file.Fd = -1;
  file.Err = 0;
}

// Creates the files under number n, exclusively, so that no other run's
// file is ever replaced.  False when a name of the family is taken: then
// none of them is left.
bool CreateUnder(const std::string& stem, int n, const std::vector<std::string_view>& family,
                 std::vector<TNewFile>& files) {
  for (const std::string_view ending : family)
    if (!OneOfTheFiles(files, ending) && Taken(NthName(stem, n, ending))) return false;
  for (TNewFile& file : files) {
    file.Path = NthName(stem, n, file.Ending);
    file.Fd = ::open(file.Path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    file.Err = file.Fd >= 0 ? 0 : errno != 0 ? errno : EIO;
    if (file.Err == EEXIST) {
      for (TNewFile& created : files) Forget(created);
      return false;
    }
  }
  return true;
}

int WriteAll(int fd, std::string_view bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return (n < 0 && errno != 0) ? errno : EIO;
    done += static_cast<std::size_t>(n);
  }
  return 0;
}

}  // namespace

void CreateNewFiles(const std::string& stem, const std::vector<std::string_view>& family, std::vector<TNewFile>& files) {
  for (int n = 1; n <= kNamesPerStem; ++n)
    if (CreateUnder(stem, n, family, files)) return;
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
    if (err == 0) err = WriteAll(file.Fd, piece);
  // A full disk may only show itself at the close.
  if (::close(file.Fd) != 0 && err == 0) err = errno != 0 ? errno : EIO;
  file.Fd = -1;
  if (err != 0) ::unlink(file.Path.c_str());
  return err;
}
