#include "blf_file_header.h"

#include <cstring>

#include "blf_bytes.h"

namespace {

// The version of Vector's BL API whose layout the files follow (4.8.2.0),
// and the application: 0, which names none of Vector's own.
constexpr uint32_t kApiNumber = 4080200;
constexpr uint8_t kApplicationId = 0;
constexpr uint8_t kApplicationMajor = 1;
// The largest header a reader takes: real ones are 144 bytes.
constexpr uint32_t kLargestHeader = 4096;

void PutTime(std::string& out, const TBlfSystemTime& t) {
  for (const uint16_t field : {t.Year, t.Month, t.DayOfWeek, t.Day, t.Hour, t.Minute, t.Second, t.Milliseconds})
    PutLe16(out, field);
}

TBlfSystemTime GetTime(const uint8_t* at) {
  TBlfSystemTime t;
  uint16_t* const fields[] = {&t.Year, &t.Month, &t.DayOfWeek, &t.Day, &t.Hour, &t.Minute, &t.Second, &t.Milliseconds};
  for (std::size_t i = 0; i < std::size(fields); ++i) *fields[i] = GetLe16(at + 2 * i);
  return t;
}

}  // namespace

TBlfSystemTime BlfSystemTime(const timespec& wall) {
  std::tm local{};
  const time_t seconds = wall.tv_sec;
  localtime_r(&seconds, &local);
  TBlfSystemTime t;
  t.Year = static_cast<uint16_t>(local.tm_year + 1900);
  t.Month = static_cast<uint16_t>(local.tm_mon + 1);
  t.DayOfWeek = static_cast<uint16_t>(local.tm_wday);
  t.Day = static_cast<uint16_t>(local.tm_mday);
  t.Hour = static_cast<uint16_t>(local.tm_hour);
  t.Minute = static_cast<uint16_t>(local.tm_min);
  t.Second = static_cast<uint16_t>(local.tm_sec);
  t.Milliseconds = static_cast<uint16_t>(wall.tv_nsec / 1000000);
  return t;
}

std::string BlfFileHeaderBytes(const TBlfFileHeader& header) {
  std::string out(kBlfFileSignature, 4);
  PutLe32(out, kBlfFileHeaderSize);
  PutLe32(out, kApiNumber);
  out.push_back(static_cast<char>(kApplicationId));
  out.push_back(static_cast<char>(header.CompressionLevel));
  out.push_back(static_cast<char>(kApplicationMajor));
  out.push_back(0);  // application minor
  PutLe64(out, header.FileSize);
  PutLe64(out, header.UncompressedSize);
  PutLe32(out, header.ObjectCount);
  PutLe32(out, 0);  // application build
  PutTime(out, header.Start);
  PutTime(out, header.Last);
  out.resize(kBlfFileHeaderSize, '\0');  // no restore points, and the reserved words
  return out;
}

std::string ReadBlfFileHeader(const uint8_t* bytes, TBlfFileHeader& header) {
  if (std::memcmp(bytes, kBlfFileSignature, 4) != 0) return "it does not begin with LOGG, as a BLF file does";
  header.HeaderSize = GetLe32(bytes + 4);
  if (header.HeaderSize < kBlfFileHeaderFields || header.HeaderSize > kLargestHeader)
    return "its file header gives its own size as " + std::to_string(header.HeaderSize) + " bytes, not " +
           std::to_string(kBlfFileHeaderFields) + " to " + std::to_string(kLargestHeader) + " (144 in the files of Vector's tools)";
  header.CompressionLevel = bytes[13];
  header.FileSize = GetLe64(bytes + 16);
  header.UncompressedSize = GetLe64(bytes + 24);
  header.ObjectCount = GetLe32(bytes + 32);
  header.Start = GetTime(bytes + 40);
  header.Last = GetTime(bytes + 56);
  return "";
}
