#pragma once
// A fresh temporary folder for one test or benchmark, removed afterwards
// (under $TMPDIR, else /tmp).

#include <filesystem>
#include <string>

class TTestDir {
 public:
  TTestDir();
  ~TTestDir();
  TTestDir(const TTestDir&) = delete;
  TTestDir& operator=(const TTestDir&) = delete;

  const std::filesystem::path& Path() const { return path_; }
  // The folder with a trailing '/', as the program folder is kept.
  std::string DirWithSlash() const { return path_.string() + "/"; }

 private:
  std::filesystem::path path_;
};
