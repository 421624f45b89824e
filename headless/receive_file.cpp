#include "receive_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "os_message.h"

TReceiveFile::~TReceiveFile() {
  if (Owned && Fd >= 0) ::close(Fd);
}

namespace {

std::string Why(const std::string& path, int error) {
  return "the receive file " + path + " cannot be opened: " + SystemMessage(static_cast<uint32_t>(error));
}

// What is there already: written to as it is when it is no file of the
// disk.  A named pipe is opened without waiting for a reader that may
// never come.
bool OpenExisting(const std::string& path, TReceiveFile& file, std::string& error) {
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0) {
    error = Why(path, errno);
    return false;
  }
  if (S_ISREG(info.st_mode)) {
    error = "the receive file " + path + " is there already, and is not written over: name a new one";
    return false;
  }
  if (S_ISDIR(info.st_mode)) {
    error = "the receive file " + path + " is a folder";
    return false;
  }
  const int fd = ::open(path.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) {
    error = errno == ENXIO ? "the receive file " + path + " is a named pipe that nobody reads" : Why(path, errno);
    return false;
  }
  // The writer waits for a slow reader; the worker never does.
  ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  file.Fd = fd;
  file.Owned = true;
  return true;
}

}  // namespace

bool OpenReceiveFile(const std::string& path, TReceiveFile& file, std::string& error) {
  if (path == "-") {
    file.Fd = STDOUT_FILENO;
    file.Stdout = true;
    file.Name = "standard output";
    return true;
  }
  file.Name = path;
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY, 0666);
  if (fd >= 0) {
    file.Fd = fd;
    file.Owned = true;
    return true;
  }
  if (errno == EEXIST) return OpenExisting(path, file, error);
  error = Why(path, errno);
  return false;
}
