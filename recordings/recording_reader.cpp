#include "recording_reader.h"

#include <cerrno>
#include <cstring>
#include <fstream>

#include "asc_reader.h"
#include "candump_line.h"
#include "text_lines.h"

namespace {

bool ReadsStandardInput(const std::string& path) { return path == "-"; }

bool IsBlankLine(std::string_view line) {
  return line.find_first_not_of(" \t\r") == std::string_view::npos;
}

// The candump log begins each line with its time stamp in brackets.
bool LooksLikeCandump(std::string_view line) {
  const std::size_t first = line.find_first_not_of(" \t");
  return first != std::string_view::npos && line[first] == '(';
}

// The two readers behind one door: which one is decided by the first line
// that is not blank.
class TLineReader {
 public:
  TRecordingLine Read(std::string_view line) {
    if (!decided_) {
      if (IsBlankLine(line)) return {};
      decided_ = true;
      asc_ = !LooksLikeCandump(line);
      if (asc_) {
        TRecordingLine read = ascReader_.Read(line);
        if (read.Kind == TLineKind::Malformed)
          read.Error = QuotedLine(line) +
                       " is neither a candump log line such as (1436509052.249713) can0 123#11223344 nor a line "
                       "of an ASC file such as base hex  timestamps absolute";
        return read;
      }
    }
    return asc_ ? ascReader_.Read(line) : ReadCandumpLine(line);
  }
  bool Asc() const { return asc_; }
  std::optional<uint32_t> BitRate() const { return ascReader_.BitRate(); }

 private:
  bool decided_ = false;
  bool asc_ = false;
  TAscReader ascReader_;
};

void Count(TLineKind kind, TRecordingRead& read) {
  if (kind == TLineKind::Remote) ++read.Remote;
  if (kind == TLineKind::CanXl) ++read.CanXl;
  if (kind == TLineKind::ErrorFrame) ++read.ErrorFrames;
}

}  // namespace

std::string RecordingLabel(const std::string& path) {
  return ReadsStandardInput(path) ? "Recording from standard input" : "Recording " + path;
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
  TLineReader reader;
  std::string line;
  const std::string outcome = "; " + taker.Outcome + ".";
  const auto fail = [&](int number, const std::string& what) {
    read.Error = label + ", line " + std::to_string(number) + ": " + what + outcome;
    return false;
  };
  for (int number = 1; std::getline(in, line); ++number) {
    // Without its line end, the last line may have been cut off while the
    // recording was written.
    const bool cutOff = in.eof();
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
    if (taker.ReceivedOnly && got.Direction == TLineDirection::Tx) {
      ++read.Sent;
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
  if (in.bad()) {
    read.Error = label + ": " + IoErrorText(errno) + outcome;
    return false;
  }
  read.Asc = reader.Asc();
  read.BitRate = reader.BitRate();
  return true;
}
