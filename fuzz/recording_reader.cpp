// Recordings come from other programs and from cut-off files, so their
// bytes can be anything.  Whatever they hold, the readers must say of each
// line what it is (a refused line with its reason), and a frame they give
// must be one a template can hold.  The frames a template is made of must
// come back with rules that hold for every one of them, as the worker
// would apply them, and with a line that reads back the same.
//
// Input: the text of a recording, read as a candump log, as an ASC file
// and as a TRC file; or, after a first byte 0, frames written plainly for the
// search of rules: per frame an identifier (1 byte, 0 to 3), a gap in
// milliseconds (1 byte), a length (a byte: its low 4 bits a DLC, up to 8
// bytes for a classic frame, up to 64 for a CAN FD frame when bit 4 is
// set) and the data.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "asc_reader.h"
#include "can_frame.h"
#include "candump_line.h"
#include "frame_line.h"
#include "frame_rules.h"
#include "fuzz_check.h"
#include "identifier_history.h"
#include "trc_reader.h"

namespace {

void CheckLine(const TRecordingLine& read) {
  FUZZ_CHECK((read.Kind == TLineKind::Malformed) == !read.Error.empty());
  FUZZ_CHECK(read.Error.find('\n') == std::string::npos);
  if (read.Kind != TLineKind::Frame) return;
  const TLoggedFrame& f = read.Frame;
  FUZZ_CHECK(f.Fd ? IsFdLength(f.Length) : f.Length <= 8);
  FUZZ_CHECK(f.Fd || !f.Brs);
  FUZZ_CHECK((f.CanId & 0x80000000u) ? (f.CanId & 0x7FFFFFFFu) <= 0x1FFFFFFFu : f.CanId <= 0x7FFu);
  FUZZ_CHECK(f.Micros >= 0 && f.Micros <= kLatestStampMicros);
}

uint8_t FieldOf(const TCounterRule& c, const TLoggedFrame& f) {
  return static_cast<uint8_t>((f.Data[c.Byte] >> c.Start) & ((1u << c.Width) - 1u));
}

// The rules of the frame made from `frames` hold for every one of them.
void CheckTemplateFrame(uint32_t canId, const std::vector<TLoggedFrame>& frames, const TIdentifierHistory& history) {
  const TTemplateFrame made = history.TemplateFrame(canId);
  const TLoggedFrame& last = frames.back();
  FUZZ_CHECK(made.Length == last.Length && made.Fd == last.Fd && made.Brs == last.Brs);
  FUZZ_CHECK(std::equal(last.Data, last.Data + last.Length, made.Data));
  FUZZ_CHECK(made.Period <= 0xFFFF);
  FUZZ_CHECK(ValidateRules(made.Rules, made.Length).empty());
  TTemplateFrame back;
  FUZZ_CHECK(ReadFrameLine(FrameLineText(made), back).empty());
  FUZZ_CHECK(back.Rules == made.Rules && back.Period == made.Period && back.Enabled == made.Enabled);
  FUZZ_CHECK(back.Fd == made.Fd && back.Brs == made.Brs && back.Length == made.Length);
  if (made.Rules.Any()) FUZZ_CHECK(frames.size() >= kMinFramesForRules);
  const TCounterRule& c = made.Rules.Counter;
  for (std::size_t i = 0; c.On && i < frames.size(); ++i) {
    FUZZ_CHECK(c.Byte < frames[i].Length);
    FUZZ_CHECK(FieldOf(c, frames[i]) >= c.Min && FieldOf(c, frames[i]) <= c.Max);
    if (i > 0) FUZZ_CHECK(FieldOf(c, frames[i]) == NextCounterValue(c, FieldOf(c, frames[i - 1])));
  }
  const TChecksumRule& s = made.Rules.Checksum;
  for (std::size_t i = 0; s.Alg != TChecksumAlg::None && i < frames.size(); ++i) {
    uint8_t data[kMaxFdLength];
    std::copy(frames[i].Data, frames[i].Data + kMaxFdLength, data);
    ApplyRules({{}, s}, 0, data, frames[i].Length);
    FUZZ_CHECK(std::equal(data, data + kMaxFdLength, frames[i].Data));
  }
}

struct TFrames {
  std::map<uint32_t, std::vector<TLoggedFrame>> Seen;
  std::map<uint32_t, TIdentifierHistory> Histories;
  void Add(const TLoggedFrame& f) {
    if (Seen.size() >= 16 && !Seen.count(f.CanId)) return;
    Seen[f.CanId].push_back(f);
    Histories[f.CanId].Add(f);
  }
  void Check() const {
    for (const auto& [id, frames] : Seen) CheckTemplateFrame(id, frames, Histories.at(id));
  }
};

void ReadAsText(std::string_view text) {
  TAscReader asc;
  TTrcReader trc;
  TFrames candumpFrames, ascFrames, trcFrames;
  for (std::size_t at = 0; at <= text.size();) {
    const std::size_t end = std::min(text.find('\n', at), text.size());
    const std::string_view line = text.substr(at, end - at);
    const TRecordingLine candump = ReadCandumpLine(line);
    CheckLine(candump);
    if (candump.Kind == TLineKind::Frame) candumpFrames.Add(candump.Frame);
    const TRecordingLine fromAsc = asc.Read(line);
    CheckLine(fromAsc);
    if (fromAsc.Kind == TLineKind::Frame) ascFrames.Add(fromAsc.Frame);
    const TRecordingLine fromTrc = trc.Read(line);
    CheckLine(fromTrc);
    if (fromTrc.Kind == TLineKind::Frame) trcFrames.Add(fromTrc.Frame);
    at = end + 1;
  }
  candumpFrames.Check();
  ascFrames.Check();
  trcFrames.Check();
}

void ReadAsFrames(const uint8_t* data, std::size_t size) {
  TFrames frames;
  int64_t ms = 0;
  for (std::size_t i = 0; i + 3 <= size;) {
    TLoggedFrame f;
    f.CanId = data[i] & 3u;
    ms += data[i + 1];
    f.Micros = ms * 1000;
    f.Fd = (data[i + 2] & 0x10) != 0;
    f.Length = f.Fd ? FdLengthOfDlc(data[i + 2] & 15) : static_cast<uint8_t>(std::min(data[i + 2] & 15, 8));
    i += 3;
    for (uint8_t k = 0; k < f.Length && i < size; ++k) f.Data[k] = data[i++];
    frames.Add(f);
  }
  frames.Check();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  if (size > 0 && data[0] == 0)
    ReadAsFrames(data + 1, size - 1);
  else
    ReadAsText(std::string_view(reinterpret_cast<const char*>(data), size));
  return 0;
}
