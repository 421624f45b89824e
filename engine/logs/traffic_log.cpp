// The traffic log: lines in memory, stamped against the run's time base,
// written out as one file at every flush.

#include "traffic_log.h"

#include <cstdio>
#include <filesystem>

#include "new_file.h"

namespace {

constexpr std::size_t kStampDigits = 10;

// Ten zero-padded decimal digits into out; 2^32 - 1 has exactly ten.
void PutStamp(uint32_t value, char* out) {
  for (std::size_t i = kStampDigits; i-- > 0;) {
    out[i] = static_cast<char>('0' + value % 10);
    value /= 10;
  }
}

}  // namespace

void TTrafficLog::Add(uint32_t elapsedMs, std::string_view text) {
  char stamp[kStampDigits];
  PutStamp(elapsedMs, stamp);
  text_.append(stamp, kStampDigits).append(": ").append(text).append("\r\n");
  ++lines_;
}

void TTrafficLog::AddLine(std::string_view line) {
  text_.append(line);
  ++lines_;
}

void TTrafficLog::Clear() {
  // Lines that could not be written stay until a write gets them out.
  if (kept_) return;
  Discard();
}

bool TTrafficLog::WriteTo(const std::string& path, int& err, std::string_view head, std::string_view tail) {
  const std::filesystem::path name(path);
  TNewFile file = CreateNewFile(std::filesystem::path(name).replace_extension().string(), name.extension().string());
  return WriteTo(file, err, head, tail);
}

bool TTrafficLog::WriteTo(TNewFile& file, int& err, std::string_view head, std::string_view tail) {
  return WriteMadeOf(file, err, {head, text_, tail});
}

bool TTrafficLog::WriteMadeOf(TNewFile& file, int& err, std::initializer_list<std::string_view> pieces) {
  err = WriteNewFile(file, pieces);
  if (err != 0) {
    kept_ = true;
    return false;
  }
  Discard();
  return true;
}

void TTrafficLog::Discard() {
  text_.clear();
  lines_ = 0;
  kept_ = false;
}

std::string HexDump(const uint8_t* bytes, int32_t first, int32_t last) {
  if (first > last) return "No Data";
  static constexpr char kDigits[] = "0123456789ABCDEF";
  std::string text;
  text.reserve(3 * (static_cast<std::size_t>(int64_t{last} - first) + 1));
  // 64-bit positions: a last of INT32_MAX must not wrap the loop.
  for (int64_t p = first; p <= last; ++p) {
    const uint8_t b = bytes[p - 1];
    text += kDigits[b >> 4];
    text += kDigits[b & 0x0F];
    text += ' ';
  }
  return text;
}

std::string LogStamp(uint32_t elapsedMs) {
  std::string stamp(kStampDigits, '0');
  PutStamp(elapsedMs, stamp.data());
  return stamp;
}

std::string LogFileStem(const std::tm& localTime) {
  char name[32];
  std::snprintf(name, sizeof name, "%02d%02d%02d_%02d%02d%02d", localTime.tm_mday % 100,
                (localTime.tm_mon + 1) % 100, (localTime.tm_year + 1900) % 100, localTime.tm_hour % 100,
                localTime.tm_min % 100, localTime.tm_sec % 100);
  return name;
}

std::string LogFileName(const std::tm& localTime) { return LogFileStem(localTime) + ".log"; }
