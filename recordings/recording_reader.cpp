#include "recording_reader.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "asc_reader.h"
#include "blf_reader.h"
#include "candump_line.h"
#include "standard_rate.h"
#include "text_lines.h"
#include "trc_reader.h"

namespace {

constexpr const char* kNoTemplate = "; no template was made.";

bool ReadsStandardInput(const std::string& path) { return path == "-"; }

bool IsBlankLine(std::string_view line) {
  return line.find_first_not_of(" \t\r") == std::string_view::npos;
}

// The candump log begins each line with its time stamp in brackets, a TRC
// file with its header's comments.
TRecordingKind KindOfFirstLine(std::string_view line) {
  const std::size_t first = line.find_first_not_of(" \t");
  if (first != std::string_view::npos && line[first] == '(') return TRecordingKind::Candump;
  if (first != std::string_view::npos && line[first] == ';') return TRecordingKind::Trc;
  return TRecordingKind::Asc;
}

// The text readers behind one door: which one is decided by the first line
// that is not blank.
class TLineReader {
 public:
  TRecordingLine Read(std::string_view line) {
    if (!decided_) {
      if (IsBlankLine(line)) return {};
      decided_ = true;
      kind_ = KindOfFirstLine(line);
      if (kind_ == TRecordingKind::Asc) {
        TRecordingLine read = ascReader_.Read(line);
        if (read.Kind == TLineKind::Malformed)
          read.Error = QuotedLine(line) +
                       " is neither a candump log line such as (1436509052.249713) can0 123#11223344 nor a line "
                       "of an ASC file such as base hex  timestamps absolute nor of a TRC file such as "
                       ";$FILEVERSION=2.1";
        return read;
      }
    }
    switch (kind_) {
      case TRecordingKind::Asc: return ascReader_.Read(line);
      case TRecordingKind::Trc: return trcReader_.Read(line);
      case TRecordingKind::Candump:
      case TRecordingKind::Blf: break;
    }
    return ReadCandumpLine(line);
  }
  TRecordingKind Kind() const { return kind_; }
  std::optional<uint32_t> BitRate() const { return ascReader_.BitRate(); }

 private:
  bool decided_ = false;
  TRecordingKind kind_ = TRecordingKind::Candump;
  TAscReader ascReader_;
  TTrcReader trcReader_;
};

void Count(TLineKind kind, TRecordingRead& read) {
  if (kind == TLineKind::Remote) ++read.Remote;
  if (kind == TLineKind::CanXl) ++read.CanXl;
  if (kind == TLineKind::ErrorFrame) ++read.ErrorFrames;
  if (kind == TLineKind::Status) ++read.StatusLines;
}

// The next line, the bytes read already to tell the format first.  cutOff:
// it had no line end.
bool NextLine(std::istream& in, std::string& carried, std::string& line, bool& cutOff) {
  if (carried.empty()) {
    if (!std::getline(in, line)) return false;
    cutOff = in.eof();
    return true;
  }
  const std::size_t end = carried.find('\n');
  if (end != std::string::npos) {
    line = carried.substr(0, end);
    carried.erase(0, end + 1);
    cutOff = false;
    return true;
  }
  std::string rest;
  std::getline(in, rest);
  line = carried + rest;
  carried.clear();
  cutOff = in.eof();
  return true;
}

bool ReadLines(std::istream& in, std::string carried, const std::string& label, const TFrameTaker& taker,
               TRecordingRead& read) {
  TLineReader reader;
  std::string line;
  const auto fail = [&](int number, const std::string& what) {
    read.Error = label + ", line " + std::to_string(number) + ": " + what + kNoTemplate;
    return false;
  };
  bool cutOff = false;
  for (int number = 1; NextLine(in, carried, line, cutOff); ++number) {
    // Without its line end, the last line may have been cut off while the
    // recording was written.
    const TRecordingLine got = reader.Read(line);
    if (got.Kind == TLineKind::Malformed) {
      if (!cutOff) return fail(number, got.Error);
      read.CutShortLine = number;
      break;
    }
    if (got.Kind != TLineKind::Frame) {
      Count(got.Kind, read);
      continue;
    }
    if (read.Bus.empty()) read.Bus = got.Bus;
    if (got.Bus != read.Bus) {
      ++read.OtherBus;
      continue;
    }
    if (cutOff && !taker.LooksWhole(got.Frame)) {
      read.CutShortLine = number;
      break;
    }
    if (const std::string refused = taker.Take(got.Frame); !refused.empty()) return fail(number, refused);
    ++read.Frames;
  }
  read.Kind = reader.Kind();
  read.BitRate = reader.BitRate();
  return true;
}

TLoggedFrame LoggedFrame(const TBlfCanFrame& f, uint64_t nanos) {
  TLoggedFrame frame;
  frame.Micros = static_cast<int64_t>(nanos / 1000);
  frame.CanId = f.Frame.CanId;
  frame.Length = f.Frame.Length;
  frame.Fd = f.Frame.Fd;
  frame.Brs = f.Frame.Brs;
  std::copy(f.Frame.Data, f.Frame.Data + f.Frame.Length, frame.Data);
  return frame;
}

// BLF's error frames: CAN_ERROR, CAN_ERROR_EXT, CAN_FD_ERROR_64.
bool IsBlfErrorType(uint32_t type) { return type == 2 || type == 73 || type == 104; }

bool ReadBlfFile(std::istream& in, std::optional<uint64_t> size, const std::string& label, const TFrameTaker& taker,
                 TRecordingRead& read) {
  read.Kind = TRecordingKind::Blf;
  bool bitRateLooked = false;
  const auto take = [&](const TBlfCanFrame& f, uint64_t nanos) -> std::string {
    if (f.Remote) {
      ++read.Remote;
      return "";
    }
    const std::string bus = std::to_string(f.Channel);
    if (read.Bus.empty()) read.Bus = bus;
    if (bus != read.Bus) {
      ++read.OtherBus;
      return "";
    }
    // A classic frame's bits over its time on the bus, as CAN_MESSAGE2
    // keeps them.
    if (!bitRateLooked && !f.Frame.Fd && f.Bits != 0 && f.BusNanos != 0) {
      bitRateLooked = true;
      read.BitRate = StandardRateNear(f.Bits * 1e9 / f.BusNanos);
    }
    if (std::string refused = taker.Take(LoggedFrame(f, nanos)); !refused.empty()) return refused;
    ++read.Frames;
    return "";
  };
  TBlfTally tally;
  const std::string fault = ReadBlf(in, size, take, tally);
  for (const auto& [type, count] : tally.Passed) {
    if (IsBlfErrorType(type))
      read.ErrorFrames += count;
    else
      read.OtherObjects[type] += count;
  }
  if (fault.empty()) return true;
  read.Error = label + ", " + fault + kNoTemplate;
  return false;
}

}  // namespace

std::string RecordingLabel(const std::string& path) {
  return ReadsStandardInput(path) ? "Recording from standard input" : "Recording " + path;
}

std::string BusText(const TRecordingRead& read) {
  switch (read.Kind) {
    case TRecordingKind::Asc:
    case TRecordingKind::Blf: return "channel " + read.Bus;
    case TRecordingKind::Trc: return "bus " + read.Bus;
    case TRecordingKind::Candump: break;
  }
  return read.Bus;
}

bool ReadRecording(const std::string& path, const TFrameTaker& taker, TRecordingRead& read) {
  read = TRecordingRead{};
  const std::string label = RecordingLabel(path);
  const std::string file = ReadsStandardInput(path) ? "/dev/stdin" : path;
  switch (KindOfPath(file)) {
    case TPathKind::Missing: read.Error = label + ": there is no such file."; return false;
    case TPathKind::Folder: read.Error = label + ": this is a folder, not a recording."; return false;
    case TPathKind::Readable: break;
  }
  std::ifstream in(file, std::ios::binary);
  if (!in) {
    read.Error = label + ": " + IoErrorText(errno) + ".";
    return false;
  }
  // A BLF file begins with "LOGG", which no text recording does.
  std::string head;
  if (in.peek() == 'L') {
    head.resize(4);
    in.read(head.data(), 4);
    head.resize(static_cast<std::size_t>(in.gcount()));
  }
  std::optional<uint64_t> size;
  std::error_code failed;
  if (!ReadsStandardInput(path) && std::filesystem::is_regular_file(file, failed)) {
    const uintmax_t bytes = std::filesystem::file_size(file, failed);
    if (!failed) size = bytes;
  }
  const bool done = head == "LOGG" ? ReadBlfFile(in, size, label, taker, read) : ReadLines(in, head, label, taker, read);
  if (done && in.bad()) {
    read.Error = label + ": " + IoErrorText(errno) + kNoTemplate;
    return false;
  }
  return done;
}
