#include "text_lines.h"

#include <cerrno>
#include <filesystem>

#include "bounded_input.h"
#include "whole_file.h"

std::vector<std::string> SplitLines(std::string_view text, TLineBreaks breaks) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find_first_of(breaks == TLineBreaks::CrOrLfOrCrLf ? "\r\n" : "\n", start);
    // Where only LF and CR LF end a line, the CR of a CR LF is not text.
    if (breaks == TLineBreaks::LfOrCrLf && end != std::string_view::npos && end > start && text[end - 1] == '\r') {
      lines.emplace_back(text.substr(start, end - 1 - start));
      start = end + 1;
      continue;
    }
    if (end == std::string_view::npos) {
      lines.emplace_back(text.substr(start));
      break;
    }
    lines.emplace_back(text.substr(start, end - start));
    start = end + 1;
    if (text[end] == '\r' && start < text.size() && text[start] == '\n') ++start;
  }
  return lines;
}

std::string JoinLines(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) {
    text += line;
    text += "\r\n";
  }
  return text;
}

bool ReadLines(const std::string& path, std::vector<std::string>& lines, std::string& error, const TTextLimits& limits,
               TLineBreaks breaks) {
  TBoundedInput input({.MostBytes = limits.MostBytes, .Stall = kWholeFileStall});
  std::string text;
  if (!input.Open(path) || !input.ReadAll(text)) {
    error = BoundText(input, limits.Kind);
    if (error.empty()) error = IoErrorText(input.Errno());
    return false;
  }
  lines = SplitLines(text, breaks);
  if (limits.MostLineBytes > 0)
    for (std::size_t i = 0; i < lines.size(); ++i)
      if (lines[i].size() > limits.MostLineBytes) {
        error = "line " + std::to_string(i) + " is longer than " + std::to_string(limits.MostLineBytes) +
                " characters, more than any line of a " + limits.Kind + " holds";
        lines.clear();
        return false;
      }
  return true;
}

bool WriteLines(const std::string& path, const std::vector<std::string>& lines, std::string& error) {
  const int failure = ReplaceFileWhole(path, JoinLines(lines));
  if (failure != 0) error = IoErrorText(failure);
  return failure == 0;
}

std::string IoErrorText(int err) {
  if (err == EACCES || err == EPERM) return "File access denied";
  return "I/O error " + std::to_string(err);
}

bool FileExists(const std::string& path) {
  std::error_code ec;
  return std::filesystem::is_regular_file(path, ec);
}

TPathKind KindOfPath(const std::string& path) {
  std::error_code ec;
  const std::filesystem::file_status status = std::filesystem::status(path, ec);
  if (status.type() == std::filesystem::file_type::not_found) return TPathKind::Missing;
  return status.type() == std::filesystem::file_type::directory ? TPathKind::Folder : TPathKind::Readable;
}
