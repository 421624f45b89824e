#include "whole_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>

#include "aside_file.h"

namespace fs = std::filesystem;

namespace {

// errno after a failed call; a failure that left it unset still must not
// read as success.
int LastError() { return errno != 0 ? errno : EIO; }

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
  if (error == 0) error = WriteAllBytes(fd, text);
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
