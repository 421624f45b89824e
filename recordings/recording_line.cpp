#include "recording_line.h"

#include "quoted_text.h"

namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

}  // namespace

TRecordingLine MalformedLine(std::string error) {
  TRecordingLine read;
  read.Kind = TLineKind::Malformed;
  read.Error = std::move(error);
  return read;
}

std::string QuotedLine(std::string_view line) { return QuotedText(line); }

bool ReadSeconds(std::string_view text, int64_t& micros) {
  const std::size_t dot = text.find('.');
  if (dot == 0 || dot == std::string_view::npos || dot + 1 == text.size()) return false;
  // Twelve digits of seconds reach well past any recording's date, and
  // keep the stamp within kLatestStampMicros.
  if (dot > 12) return false;
  int64_t seconds = 0;
  for (std::size_t i = 0; i < dot; ++i) {
    if (!IsDigit(text[i])) return false;
    seconds = seconds * 10 + (text[i] - '0');
  }
  int64_t fraction = 0;
  int places = 0;
  for (std::size_t i = dot + 1; i < text.size(); ++i) {
    if (!IsDigit(text[i])) return false;
    if (places < 6) {
      fraction = fraction * 10 + (text[i] - '0');
      ++places;
    }
  }
  for (; places < 6; ++places) fraction *= 10;
  micros = seconds * 1'000'000 + fraction;
  return true;
}

void SplitWords(std::string_view text, std::vector<std::string_view>& words) {
  words.clear();
  std::size_t i = 0;
  while (i < text.size()) {
    while (i < text.size() && IsBlank(text[i])) ++i;
    const std::size_t start = i;
    while (i < text.size() && !IsBlank(text[i])) ++i;
    if (i > start) words.push_back(text.substr(start, i - start));
  }
}
