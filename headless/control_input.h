#pragma once
// Where the commands of --control come from: standard input ("-"), a named
// pipe or a file.  Read in pieces as they come, never waiting: a pipe that
// nobody writes to, or a terminal that nobody types at, must not keep the
// run from ending.

#include <memory>
#include <string>
#include <vector>

struct TControlRead {
  std::vector<std::string> Lines;  // without their line ends
  std::string Error;               // a read that failed: reading has ended
};

class TControlInput {
 public:
  // "-" is standard input (left open at the end).  A named pipe is opened
  // without waiting for a writer.  nullptr with the reason in error when
  // path is missing, a folder, or cannot be opened.
  static std::unique_ptr<TControlInput> Open(const std::string& path, std::string& error);
  ~TControlInput();
  TControlInput(const TControlInput&) = delete;
  TControlInput& operator=(const TControlInput&) = delete;

  // The lines completed since the last call; never waits.  A pipe or a
  // terminal is read on past each end of its input, and every writer that
  // goes away ends its last line, so that writers may open and close a
  // named pipe in turn (echo stop > fifo, printf stop > fifo).  A plain
  // file is read to its end once.  Of a very long line only the start is
  // kept, enough for the reader of the line to refuse it, and handed on as
  // soon as it is too long: a line that never ends is refused all the same.
  TControlRead Take();

  bool Ended() const { return ended_; }

 private:
  TControlInput(int fd, bool owned);
  void Add(const char* bytes, std::size_t count, std::vector<std::string>& lines);
  void EndLine(std::vector<std::string>& lines);

  int fd_;
  bool owned_;
  bool readsOnAfterEnd_;
  bool ended_ = false;
  std::string partial_;
  bool passingOver_ = false;  // the rest of a line handed on as too long
};
