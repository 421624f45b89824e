#include "test_dir.h"

#include <cstdlib>
#include <stdexcept>

TTestDir::TTestDir() {
  std::string pattern = (std::filesystem::temp_directory_path() / "pellarin-test-XXXXXX").string();
  if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
  path_ = pattern;
}

TTestDir::~TTestDir() {
  std::error_code ec;
  std::filesystem::permissions(path_, std::filesystem::perms::owner_all, ec);
  std::filesystem::remove_all(path_, ec);
}
