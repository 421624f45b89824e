#include "device_link.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <system_error>

TDeviceLink::TDeviceLink(std::string path, std::string device) : path_(std::move(path)), device_(std::move(device)) {
  const std::string fresh = path_ + ".new-" + std::to_string(getpid());
  if (::symlink(device_.c_str(), fresh.c_str()) != 0) return;
  if (std::rename(fresh.c_str(), path_.c_str()) != 0) {
    const int error = errno;
    ::unlink(fresh.c_str());
    errno = error;
    return;
  }
  ok_ = true;
}

TDeviceLink::~TDeviceLink() { Remove(); }

void TDeviceLink::Remove() {
  if (!ok_) return;
  ok_ = false;
  std::error_code error;
  if (std::filesystem::read_symlink(path_, error) == device_) ::unlink(path_.c_str());
}
