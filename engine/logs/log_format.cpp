#include "log_format.h"

std::string_view LogFormatName(TLogFormat format) {
  switch (format) {
    case TLogFormat::Candump: return "candump";
    case TLogFormat::Asc: return "asc";
    case TLogFormat::Blf: return "blf";
    case TLogFormat::Pellarin: break;
  }
  return "pellarin";
}

std::optional<TLogFormat> ParseLogFormat(std::string_view word) {
  for (const TLogFormat format : kLogFormats)
    if (word == LogFormatName(format)) return format;
  return std::nullopt;
}

std::string LogFormatNames() {
  std::string names;
  constexpr std::size_t kCount = std::size(kLogFormats);
  for (std::size_t i = 0; i < kCount; ++i)
    names.append(i == 0 ? "" : i + 1 == kCount ? " or " : ", ").append(LogFormatName(kLogFormats[i]));
  return names;
}

std::string_view LogFormatExtension(TLogFormat format) {
  switch (format) {
    case TLogFormat::Candump: return ".candump.log";
    case TLogFormat::Asc: return ".asc";
    case TLogFormat::Blf: return ".blf";
    case TLogFormat::Pellarin: break;
  }
  return ".log";
}

std::vector<std::string_view> LogFileEndings() {
  std::vector<std::string_view> endings;
  for (const TLogFormat format : kLogFormats) endings.push_back(LogFormatExtension(format));
  return endings;
}
