#include "text_lines.h"

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <memory>

#include "whole_file.h"

namespace {

struct TFileCloser {
  void operator()(std::FILE* f) const { std::fclose(f); }
};
using TFilePtr = std::unique_ptr<std::FILE, TFileCloser>;

// errno after a failed call; a failure that left it unset still must not
// read as success.
int LastError() { return errno != 0 ? errno : EIO; }

}  // namespace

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

bool ReadLines(const std::string& path, std::vector<std::string>& lines, std::string& error, TLineBreaks breaks) {
  errno = 0;
  TFilePtr file(std::fopen(path.c_str(), "rb"));
  if (!file) {
    error = IoErrorText(LastError());
    return false;
  }
  std::string text;
  char buffer[65536];
  std::size_t got;
  while ((got = std::fread(buffer, 1, sizeof buffer, file.get())) > 0) text.append(buffer, got);
  if (std::ferror(file.get())) {
    error = IoErrorText(LastError());
    return false;
  }
  lines = SplitLines(text, breaks);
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
