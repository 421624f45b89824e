#pragma once
// Log files of other runs under every name that a flush in the next few
// minutes would take.  A test of two logs within one second then does not
// depend on the clock: every new file has to find a free name beside them,
// and none of them may change.

#include <filesystem>
#include <vector>

class TTakenLogNames {
 public:
  explicit TTakenLogNames(const std::filesystem::path& folder);

  // The log files in the folder besides the taken ones.
  std::vector<std::filesystem::path> NewFiles() const;
  bool Holds(const std::filesystem::path& file) const;
  // The taken files that no longer hold what they held.
  std::vector<std::filesystem::path> Changed() const;

 private:
  std::filesystem::path folder_;
  std::vector<std::filesystem::path> taken_;
};
