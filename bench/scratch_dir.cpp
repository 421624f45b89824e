#include "scratch_dir.h"

#include <cstdlib>
#include <stdexcept>
#include <system_error>

namespace {

std::filesystem::path TempRoot() {
  const char* tmp = std::getenv("TMPDIR");
  return tmp != nullptr && *tmp != '\0' ? tmp : "/tmp";
}

}  // namespace

TScratchDir::TScratchDir(const std::filesystem::path& parent) {
  std::string pattern = ((parent.empty() ? TempRoot() : parent) / "pellarin-bench-XXXXXX").string();
  if (mkdtemp(pattern.data()) == nullptr)
    throw std::system_error(errno, std::generic_category(), "cannot make a folder like " + pattern);
  path_ = pattern;
}

TScratchDir::~TScratchDir() {
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
}
