#pragma once
// A fresh folder for one benchmark's files, removed with everything in it.

#include <filesystem>
#include <string>

class TScratchDir {
 public:
  // Under `parent`, or under $TMPDIR (else /tmp) when parent is empty.
  explicit TScratchDir(const std::filesystem::path& parent = {});
  ~TScratchDir();
  TScratchDir(const TScratchDir&) = delete;
  TScratchDir& operator=(const TScratchDir&) = delete;

  const std::filesystem::path& Path() const { return path_; }
  // With a trailing '/', as the program folder is kept.
  std::string WithSlash() const { return path_.string() + "/"; }

 private:
  std::filesystem::path path_;
};
