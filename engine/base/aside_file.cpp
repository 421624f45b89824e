#include "aside_file.h"

#include <fcntl.h>
#include <stdio.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <filesystem>

namespace {

// errno after a failed call; a failure that left it unset still must not
// read as success.
int LastError() { return errno != 0 ? errno : EIO; }

}  // namespace

int OpenAside(const std::string& path, std::string& aside, int& fd) {
  static std::atomic<unsigned> serial{0};
  const std::filesystem::path target(path);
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

int WriteAllBytes(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return n < 0 ? LastError() : EIO;
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return 0;
}

int NameExclusively(const std::string& aside, const std::string& path) {
  if (::renameat2(AT_FDCWD, aside.c_str(), AT_FDCWD, path.c_str(), RENAME_NOREPLACE) == 0) return 0;
  const int error = LastError();
  if (error != EINVAL && error != ENOSYS && error != ENOTSUP) return error;
  if (::link(aside.c_str(), path.c_str()) != 0) return LastError();
  ::unlink(aside.c_str());
  return 0;
}
