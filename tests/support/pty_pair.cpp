#include "pty_pair.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>

#include <gtest/gtest.h>

TPtyPair::TPtyPair() {
  std::array<char, 256> name{};
  if (openpty(&master_, &slave_, name.data(), nullptr, nullptr) != 0) {
    ADD_FAILURE() << "openpty: " << std::strerror(errno);
    return;
  }
  slavePath_ = name.data();
  ::fcntl(master_, F_SETFD, FD_CLOEXEC);
  ::fcntl(slave_, F_SETFD, FD_CLOEXEC);
  ::fcntl(master_, F_SETFL, ::fcntl(master_, F_GETFL) | O_NONBLOCK);
}

TPtyPair::~TPtyPair() {
  CloseMaster();
  if (slave_ >= 0) ::close(slave_);
}

bool TPtyPair::WriteMaster(const std::vector<uint8_t>& bytes) {
  size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::write(master_, bytes.data() + done, bytes.size() - done);
    if (n > 0) {
      done += static_cast<size_t>(n);
    } else if (n < 0 && errno == EAGAIN) {
      pollfd entry{master_, POLLOUT, 0};
      ::poll(&entry, 1, 100);
    } else if (!(n < 0 && errno == EINTR)) {
      return false;
    }
  }
  return true;
}

std::vector<uint8_t> TPtyPair::ReadMaster(size_t count, std::chrono::milliseconds within) {
  std::vector<uint8_t> bytes;
  const auto until = std::chrono::steady_clock::now() + within;
  while (bytes.size() < count && std::chrono::steady_clock::now() < until) {
    uint8_t chunk[256];
    const ssize_t n = ::read(master_, chunk, std::min(sizeof chunk, count - bytes.size()));
    if (n > 0) {
      bytes.insert(bytes.end(), chunk, chunk + n);
    } else if (n < 0 && (errno == EAGAIN || errno == EINTR)) {
      const auto left = std::chrono::ceil<std::chrono::milliseconds>(until - std::chrono::steady_clock::now());
      pollfd entry{master_, POLLIN, 0};
      ::poll(&entry, 1, static_cast<int>(std::max<long long>(left.count(), 0)));
    } else {
      break;
    }
  }
  return bytes;
}

void TPtyPair::CloseMaster() {
  if (master_ < 0) return;
  ::close(master_);
  master_ = -1;
}
