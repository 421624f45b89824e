#include "whole_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <filesystem>

namespace fs = std::filesystem;

namespace {

// errno after a failed call; a failure that left it unset still must not
// read as success.
int LastError() { return errno != 0 ? errno : EIO; }

int WriteAll(int fd, std::string_view text) {
  while (!text.empty()) {
    const ssize_t n = ::write(fd, text.data(), text.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return n < 0 ? LastError() : EIO;
    text.remove_prefix(static_cast<std::size_t>(n));
  }
  return 0;
}

// A fresh file beside path, ".<name>.<pid>-<serial>", made exclusively so
// that two writers never share one.
int OpenAside(const std::string& path, std::string& aside, int& fd) {
  static std::atomic<unsigned> serial{0};
  const fs::path target(path);
  for (int tries = 0; tries < 100; ++tries) {
    const std::string name = "." + target.filename().string() + "." + std::to_string(getpid()) + "-" +
                             std::to_string(serial.fetch_add(1, std::memory_order_relaxed));
    aside = (target.parent_path() / name).string();
    fd = ::open(aside.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd >= 0) return 0;
    if (errno != EEXIST) return LastError();
  }
  return EEXIST;
}

// The text in a fresh file beside path, on the disk; like: the file whose
// permissions (and, for root, owner) it takes over, or none.  Returns 0
// with the file's name in aside, or the errno with nothing left behind.
int WriteAside(const std::string& path, std::string_view text, const struct stat* like, std::string& aside) {
  int fd = -1;
  if (const int error = OpenAside(path, aside, fd)) return error;
  int error = 0;
  if (like != nullptr) {
    // Only root may give a file away, and only root writes another's file
    // here; should it fail, the file is root's, which root can mend.
    if (geteuid() == 0 && ::fchown(fd, like->st_uid, like->st_gid) != 0) {
    }
    if (::fchmod(fd, like->st_mode & 07777) != 0) error = LastError();
  }
  if (error == 0) error = WriteAll(fd, text);
  if (error == 0 && ::fsync(fd) != 0) error = LastError();
  // A full disk may show only at the close.
  if (::close(fd) != 0 && error == 0) error = LastError();
  if (error != 0) ::unlink(aside.c_str());
  return error;
}

// The new name itself on the disk too; a folder that cannot be synced
// still holds the file.
void SyncFolderOf(const std::string& path) {
  const std::string folder = fs::path(path).parent_path().string();
  const int fd = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  ::fsync(fd);
  ::close(fd);
}

// Gives aside the name path unless that name is taken.  File systems
// without an exclusive rename get a hard link instead.
int NameExclusively(const std::string& aside, const std::string& path) {
  if (::renameat2(AT_FDCWD, aside.c_str(), AT_FDCWD, path.c_str(), RENAME_NOREPLACE) == 0) return 0;
  const int error = LastError();
  if (error != EINVAL && error != ENOSYS && error != ENOTSUP) return error;
  if (::link(aside.c_str(), path.c_str()) != 0) return LastError();
  ::unlink(aside.c_str());
  return 0;
}

}  // namespace

int ReplaceFileWhole(const std::string& path, std::string_view text) {
  std::string target = path;
  std::error_code ec;
  if (fs::is_symlink(path, ec)) {
    const fs::path resolved = fs::canonical(path, ec);
    if (!ec) target = resolved.string();
  }
  struct stat existing {};
  const bool exists = ::stat(target.c_str(), &existing) == 0;
  errno = 0;
  if (exists && ::faccessat(AT_FDCWD, target.c_str(), W_OK, AT_EACCESS) != 0) return LastError();
  std::string aside;
  if (const int error = WriteAside(target, text, exists ? &existing : nullptr, aside)) return error;
  if (::rename(aside.c_str(), target.c_str()) != 0) {
    const int error = LastError();
    ::unlink(aside.c_str());
    return error;
  }
  SyncFolderOf(target);
  return 0;
}

int CreateFileWhole(const std::string& path, std::string_view text) {
  std::string aside;
  if (const int error = WriteAside(path, text, nullptr, aside)) return error;
  if (const int error = NameExclusively(aside, path)) {
    ::unlink(aside.c_str());
    return error;
  }
  SyncFolderOf(path);
  return 0;
}
