// Whatever an slcan adapter sends (answers, frames from the bus with and
// without time stamps, noise, lines cut anywhere, LF after CR), the reader
// must hand out every byte once, in order, in lines whose kind is what
// their bytes say, hold no more than one line's worth, and cut the stream
// the same way whatever pieces it comes in.  A frame line it takes for one
// must read back as the frame the driver would send.
//
// Input: byte 0 seeds the sizes of the pieces the rest comes in; the rest
// is what the adapter sent.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz_check.h"
#include "slcan_protocol.h"

namespace {

std::vector<TSlcanLine> Cut(const std::string& bytes, uint8_t seed, bool inPieces) {
  TSlcanLineReader reader;
  std::vector<TSlcanLine> lines;
  std::size_t at = 0;
  uint32_t state = seed;
  while (at < bytes.size()) {
    state = state * 1103515245u + 12345u;
    const std::size_t piece = inPieces ? 1 + (state >> 16) % 23 : bytes.size();
    const std::size_t take = std::min(piece, bytes.size() - at);
    reader.Append(reinterpret_cast<const uint8_t*>(bytes.data() + at), take);
    at += take;
    while (std::optional<TSlcanLine> line = reader.Next()) lines.push_back(*line);
    FUZZ_CHECK(reader.Pending() <= TSlcanLineReader::kLongestLine);
  }
  return lines;
}

std::string Upper(std::string text) {
  for (char& c : text)
    if (c >= 'a' && c <= 'f') c = static_cast<char>(c - 'a' + 'A');
  return text;
}

void CheckKind(const TSlcanLine& line) {
  const std::string& b = line.Bytes;
  FUZZ_CHECK(!b.empty());
  FUZZ_CHECK(b.size() <= TSlcanLineReader::kLongestLine + 1);
  FUZZ_CHECK((line.Kind == TSlcanLineKind::Refused) == (b == "\a"));
  FUZZ_CHECK((line.Kind == TSlcanLineKind::Done) == (b == "\r"));
  FUZZ_CHECK((line.Kind == TSlcanLineKind::Queued) == (b == "z\r" || b == "Z\r"));
  if (line.Kind == TSlcanLineKind::BadFrame) {
    // A CAN FD frame's letter, or a classic one's and nothing a frame
    // line reads as.
    FUZZ_CHECK(std::string_view("tTrRdDbB").find(b[0]) != std::string_view::npos);
    FUZZ_CHECK(!ParseSlcanFrame(b.substr(0, b.size() - (b.back() == '\r' ? 1 : 0))));
  }
  if (line.Kind != TSlcanLineKind::Received) return;
  FUZZ_CHECK(b.back() == '\r');
  const std::optional<TSlcanFrame> frame = ParseSlcanFrame(b.substr(0, b.size() - 1));
  FUZZ_CHECK(frame.has_value());
  FUZZ_CHECK(frame->Length <= 8);
  FUZZ_CHECK(frame->Id <= (frame->Extended ? 0x1FFFFFFFu : 0x7FFu));
  if (frame->Remote || frame->Stamp) return;
  const uint32_t id = frame->Extended ? frame->Id | 0x80000000u : frame->Id;
  FUZZ_CHECK(SlcanFrameCommand(id, frame->Data.data(), frame->Length) == Upper(b));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::string sent(reinterpret_cast<const char*>(data + 1), size - 1);
  const std::vector<TSlcanLine> whole = Cut(sent, data[0], false);
  const std::vector<TSlcanLine> pieces = Cut(sent, data[0], true);
  FUZZ_CHECK(whole.size() == pieces.size());
  for (std::size_t i = 0; i < whole.size(); ++i) {
    FUZZ_CHECK(whole[i].Kind == pieces[i].Kind);
    FUZZ_CHECK(whole[i].Bytes == pieces[i].Bytes);
    CheckKind(whole[i]);
  }
  // Every byte handed out once and in order; only LF may be passed over,
  // and what is left is at most one line's worth.
  std::string out;
  for (const TSlcanLine& line : whole) out += line.Bytes;
  std::size_t i = 0, j = 0;
  while (i < sent.size() && j < out.size()) {
    if (sent[i] == out[j]) {
      ++i, ++j;
    } else {
      FUZZ_CHECK(sent[i] == '\n');
      ++i;
    }
  }
  FUZZ_CHECK(j == out.size());
  std::size_t left = 0;
  for (; i < sent.size(); ++i) left += sent[i] != '\n' ? 1 : 0;
  FUZZ_CHECK(left <= TSlcanLineReader::kLongestLine);
  return 0;
}
