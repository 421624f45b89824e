#pragma once
// Where a run writes the frames it sees (--receive FILE): standard output
// for "-"; a file that is not there yet, created for this run alone (one
// that is there is never written over); or what is there and is no file
// of the disk: a named pipe with a reader, a terminal, /dev/null.

#include <string>

struct TReceiveFile {
  TReceiveFile() = default;
  ~TReceiveFile();
  TReceiveFile(const TReceiveFile&) = delete;
  TReceiveFile& operator=(const TReceiveFile&) = delete;

  int Fd = -1;
  bool Owned = false;  // opened here, closed here
  bool Stdout = false;
  // How messages name it: the path, or "standard output".
  std::string Name;
};

// Opens the receive file at path; false with the reason in error.
bool OpenReceiveFile(const std::string& path, TReceiveFile& file, std::string& error);
