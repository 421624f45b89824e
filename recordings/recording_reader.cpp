#include "recording_reader.h"

#include "asc_reader.h"
#include "blf_reader.h"
#include "bounded_input.h"
#include "bounded_stream.h"
#include "candump_line.h"
#include "quoted_text.h"
#include "standard_rate.h"
#include "text_lines.h"
#include "trc_reader.h"

namespace {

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

bool ReadLines(TBoundedInput& in, const std::string& label, const TFrameTaker& taker, TRecordingRead& read) {
  TLineReader reader;
  std::string_view line;
  bool cutOff = false;
  int number = 1;
  const std::string outcome = "; " + taker.Outcome + ".";
  const auto fail = [&](int at, const std::string& what) {
    read.Error = label + ", line " + std::to_string(at) + ": " + what + outcome;
    return false;
  };
  // Without its line end, the last line may have been cut off while the
  // recording was written.
  for (; in.NextLine(line, cutOff); ++number) {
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
  if (in.Fault() == TInputFault::LineTooLong)
    return fail(number, "longer than " + std::to_string(kMostRecordingLine) +
                            " characters, more than any line of a recording holds");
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
    if (taker.ReceivedOnly && f.Direction == TBusDirection::Tx) {
      ++read.Sent;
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
  read.Error = label + ", " + fault + "; " + taker.Outcome + ".";
  return false;
}

}  // namespace

std::string RecordingLabel(const std::string& path) {
  return ReadsStandardInput(path) ? "Recording from standard input" : "Recording " + EscapedText(path, kQuotedPathMost);
}

std::string BusText(const TRecordingRead& read) {
  switch (read.Kind) {
    case TRecordingKind::Asc:
    case TRecordingKind::Blf: return "channel " + EscapedText(read.Bus);
    case TRecordingKind::Trc: return "bus " + EscapedText(read.Bus);
    case TRecordingKind::Candump: break;
  }
  return EscapedText(read.Bus);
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
  TBoundedInput in({.MostLineBytes = kMostRecordingLine});
  if (!in.Open(file)) {
    read.Error = label + ": " + IoErrorText(in.Errno()) + ".";
    return false;
  }
  // A BLF file begins with "LOGG", which no text recording does.
  bool done = false;
  if (in.StartsWith("LOGG")) {
    std::optional<uint64_t> size;
    if (const long long bytes = in.PlainFileSize(); bytes >= 0 && !ReadsStandardInput(path))
      size = static_cast<uint64_t>(bytes);
    // The BLF reader takes the file from after its signature.
    char signature[4];
    in.ReadSome(signature, sizeof signature);
    TBoundedStreamBuf buffer(in);
    std::istream stream(&buffer);
    done = ReadBlfFile(stream, size, label, taker, read);
  } else {
    done = ReadLines(in, label, taker, read);
  }
  if (done && in.Fault() != TInputFault::None) {
    read.Error = label + ": " + IoErrorText(in.Errno()) + "; " + taker.Outcome + ".";
    return false;
  }
  return done;
}
