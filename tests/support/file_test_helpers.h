#pragma once
// Small file helpers for the tests of the file logic and the window.

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

inline void WriteBytes(const std::filesystem::path& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

inline std::string ReadBytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Root ignores file permissions, so a test of a refused access runs its
// scope as the unprivileged user "nobody" when started as root.  Ok() is
// false when that switch could not be made; such a test skips.
class TAsOrdinaryUser {
 public:
  TAsOrdinaryUser() {
    if (geteuid() != 0) return;
    if (setegid(kNobody) != 0) {
      ok_ = false;
      return;
    }
    switched_ = true;
    ok_ = seteuid(kNobody) == 0;
  }
  ~TAsOrdinaryUser() {
    if (!switched_) return;
    [[maybe_unused]] const int u = seteuid(0);
    [[maybe_unused]] const int g = setegid(0);
  }
  TAsOrdinaryUser(const TAsOrdinaryUser&) = delete;
  TAsOrdinaryUser& operator=(const TAsOrdinaryUser&) = delete;
  bool Ok() const { return ok_; }

 private:
  static constexpr uid_t kNobody = 65534;
  bool switched_ = false;
  bool ok_ = true;
};
