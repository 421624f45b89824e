#pragma once
// Input read within bounds, whatever a path names: a plain file, a named
// pipe, /dev/stdin, a device.  A wrong path (/dev/zero, /dev/urandom), a
// pipe that never ends, a file of gigabytes or a line of megabytes is
// refused at a bound, in memory that never grows past it, rather than read
// until memory runs out.  Files that are read whole (templates, the settings
// file, databases) have a bound on the whole; a stream (a recording, hours
// of a bus) has one on each line and none on the whole.
//
// Nothing here waits where it need not: a named pipe is opened without
// waiting for its writer, and each read waits only for input to come.  A
// reader that is given a stall bound refuses input that gives nothing for
// that long without ending (a pipe whose writer hangs, a terminal nobody
// types at); one without waits for as long as it takes, as a stream of a
// bus that is being recorded must.

#include <chrono>
#include <cstddef>
#include <string>
#include <string_view>

enum class TInputFault : unsigned char {
  None,
  System,       // opening or reading failed: Errno says why
  TooLarge,     // more than MostBytes
  LineTooLong,  // a line of more than MostLineBytes
  Stalled,      // nothing came for Stall, and the input did not end
};

struct TInputBounds {
  std::size_t MostBytes = 0;           // of the whole; 0: none
  std::size_t MostLineBytes = 0;       // of a line without its LF; 0: none
  std::chrono::milliseconds Stall{0};  // 0: wait as long as it takes
};

// How long a file read whole (a template, a database) may give nothing
// without ending: a producer that slow is stuck, and a run or a template
// waits for nobody.
inline constexpr std::chrono::seconds kWholeFileStall{30};

class TBoundedInput {
 public:
  explicit TBoundedInput(const TInputBounds& bounds) : bounds_(bounds) {}
  ~TBoundedInput();
  TBoundedInput(const TBoundedInput&) = delete;
  TBoundedInput& operator=(const TBoundedInput&) = delete;

  // Opens path for reading ("/dev/stdin": standard input).  False with
  // the fault System.
  bool Open(const std::string& path);

  // Everything to the end.  False at a fault; bytes then hold what came
  // before it, never more than MostBytes and one read.
  bool ReadAll(std::string& bytes);

  // The next line, without its LF, valid until the next call; a last line
  // without a LF comes too, with unended set.  False at the end, and at a
  // fault (Fault() tells which).
  bool NextLine(std::string_view& line, bool& unended);

  // Whether the input begins with these bytes, which are left to be read
  // (a format told by its first bytes).
  bool StartsWith(std::string_view prefix);
  // Up to `most` bytes of what comes next, without regard to lines (a
  // binary format); 0 at the end and at a fault.
  std::size_t ReadSome(char* out, std::size_t most);
  // The size of a plain file; -1 for a pipe, a device, standard input.
  long long PlainFileSize() const;

  TInputFault Fault() const { return fault_; }
  int Errno() const { return errno_; }
  const TInputBounds& Bounds() const { return bounds_; }

 private:
  bool Fill();  // one read's worth more into buffer_; false at the end or a fault
  bool Fail(TInputFault fault, int error = 0);

  TInputBounds bounds_;
  int fd_ = -1;
  bool ended_ = false;
  TInputFault fault_ = TInputFault::None;
  int errno_ = 0;
  std::string buffer_;
  std::size_t begin_ = 0;  // where the next line starts in buffer_
  std::size_t scanned_ = 0;  // up to where buffer_ holds no LF from begin_ on
};

// "1 MiB", "64 KiB", "1000 bytes": a size as a message names a bound.
std::string SizeText(std::size_t bytes);

// What a whole file's refusal at its bound says, after "<file>: ", of a
// file that should be a `kind` ("template"): "larger than 1 MiB, more than
// any template holds", "nothing came for 30 s, and the input has not
// ended"; "" for the other faults, whose text is the caller's.
std::string BoundText(const TBoundedInput& input, std::string_view kind);
