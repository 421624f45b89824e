/*
 * Turns recorded frames into text lines and back, one frame to a line. The stream functions only
 * loop over the single-line ones, so the format is settled in one formatter and one parser.
 * Parsing is strict: a word that is not wholly a number in range rejects its line.
 */
#include "frame_record.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <istream>
#include <ostream>

namespace {

std::vector<std::string_view> SplitBlanks(std::string_view line) {
  std::vector<std::string_view> words;
  size_t pos = 0;
  while (true) {
    pos = line.find_first_not_of(" \t\r", pos);
    if (pos == std::string_view::npos) return words;
    // For the last word the search returns npos, which min() turns into the end of the line.
    const size_t end = std::min(line.find_first_of(" \t\r", pos), line.size());
    words.push_back(line.substr(pos, end - pos));
    pos = end;
  }
}

// from_chars skips no blanks and reports overflow through `ec`; the `ptr == end` test refuses
// trailing characters, so "12x" fails instead of giving 12.
template <typename T>
bool ParseWhole(std::string_view word, T& value, int base = 10) {
  const char* end = word.data() + word.size();
  const auto [ptr, ec] = std::from_chars(word.data(), end, value, base);
  return ec == std::errc() && ptr == end;
}

}  // namespace

std::string FormatFrameRecord(const TRecordedFrame& frame) {
  std::string line = std::to_string(frame.Nanos) + " " + std::to_string(frame.Baud) +
                     (frame.RawLine ? " 1" : " 0");
  for (const uint8_t byte : frame.Bytes) {
    // Exactly a blank, two digits and the terminating null.
    char hex[4];
    std::snprintf(hex, sizeof hex, " %02X", byte);
    line += hex;
  }
  return line;
}

std::optional<TRecordedFrame> ParseFrameRecord(std::string_view line) {
  const std::vector<std::string_view> words = SplitBlanks(line);
  TRecordedFrame frame;
  unsigned raw = 0;
  // The count is tested first, so the indexing stays in range. Three words alone are valid and
  // give a frame without bytes.
  if (words.size() < 3 || !ParseWhole(words[0], frame.Nanos) || !ParseWhole(words[1], frame.Baud) ||
      !ParseWhole(words[2], raw) || raw > 1) {
    return std::nullopt;
  }
  frame.RawLine = raw == 1;
  for (size_t i = 3; i < words.size(); ++i) {
    unsigned byte = 0;
    // At most two hex digits keep the value within 0xFF, so the cast below loses nothing: "5" is
    // taken as 05, "052" is refused.
    if (words[i].size() > 2 || !ParseWhole(words[i], byte, 16)) return std::nullopt;
    frame.Bytes.push_back(static_cast<uint8_t>(byte));
  }
  return frame;
}

void WriteFrameRecords(std::ostream& out, const std::vector<TRecordedFrame>& frames) {
  for (const TRecordedFrame& frame : frames) out << FormatFrameRecord(frame) << '\n';
}

std::optional<std::vector<TRecordedFrame>> ReadFrameRecords(std::istream& in) {
  std::vector<TRecordedFrame> frames;
  std::string line;
  while (std::getline(in, line)) {
    if (line.find_first_not_of(" \t\r") == std::string::npos) continue;
    std::optional<TRecordedFrame> frame = ParseFrameRecord(line);
    if (!frame) return std::nullopt;
    frames.push_back(std::move(*frame));
  }
  return frames;
}
