#include "taken_log_names.h"

#include <algorithm>
#include <ctime>
#include <string>

#include "file_test_helpers.h"
#include "traffic_log.h"

namespace {

// Generous: a slow run under the sanitizers still flushes within it.
constexpr std::time_t kSpanSeconds = 300;

std::string ContentOf(const std::filesystem::path& path) { return "another run's log " + path.filename().string() + "\r\n"; }

}  // namespace

TTakenLogNames::TTakenLogNames(const std::filesystem::path& folder) : folder_(folder) {
  const std::time_t now = std::time(nullptr);
  for (std::time_t t = now - 1; t <= now + kSpanSeconds; ++t) {
    std::tm local{};
    localtime_r(&t, &local);
    const std::filesystem::path path = folder_ / LogFileName(local);
    if (std::find(taken_.begin(), taken_.end(), path) != taken_.end()) continue;
    WriteBytes(path, ContentOf(path));
    taken_.push_back(path);
  }
}

std::vector<std::filesystem::path> TTakenLogNames::NewFiles() const {
  std::vector<std::filesystem::path> files;
  for (const auto& entry : std::filesystem::directory_iterator(folder_)) {
    const std::filesystem::path& p = entry.path();
    if (p.extension() == ".log" && std::find(taken_.begin(), taken_.end(), p) == taken_.end()) files.push_back(p);
  }
  std::sort(files.begin(), files.end());
  return files;
}

bool TTakenLogNames::Holds(const std::filesystem::path& file) const {
  return std::find(taken_.begin(), taken_.end(), file) != taken_.end();
}

std::vector<std::filesystem::path> TTakenLogNames::Changed() const {
  std::vector<std::filesystem::path> changed;
  for (const std::filesystem::path& p : taken_)
    if (ReadBytes(p) != ContentOf(p)) changed.push_back(p);
  return changed;
}
