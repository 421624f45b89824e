#pragma once
// The file header of Vector's binary logging format (BLF), 144 bytes at
// the start of every file:
//   0  "LOGG"                      4  its size (144)
//   8  BL API number (u32)        12  application id, compression level,
//                                     application major, minor (u8 each)
//  16  file size (u64)            24  uncompressed size (u64): the header
//                                     and every container as if stored plain
//  32  object count (u32)         36  application build (u32)
//  40  measurement start          56  time of the last object
//      (SYSTEMTIME: year, month, day of week, day, hour, minute, second,
//      milliseconds, u16 each, local time)
//  72  restore points offset (u64), then reserved up to its size.
// The object count counts the objects inside the containers, not the
// containers.  Readers differ on the bytes from 8 to 15; none relies on
// them.

#include <cstddef>
#include <cstdint>
#include <ctime>
#include <string>

inline constexpr std::size_t kBlfFileHeaderSize = 144;
// The fields every reader takes: up to the end of the last object's time.
inline constexpr std::size_t kBlfFileHeaderFields = 72;
inline constexpr char kBlfFileSignature[] = "LOGG";

struct TBlfSystemTime {
  uint16_t Year = 0, Month = 0, DayOfWeek = 0, Day = 0, Hour = 0, Minute = 0, Second = 0, Milliseconds = 0;
};

struct TBlfFileHeader {
  uint32_t HeaderSize = kBlfFileHeaderSize;
  uint8_t CompressionLevel = 0;
  uint64_t FileSize = 0;
  uint64_t UncompressedSize = 0;
  uint32_t ObjectCount = 0;
  TBlfSystemTime Start, Last;
};

// The local time of a wall-clock moment, to the millisecond.
TBlfSystemTime BlfSystemTime(const timespec& wall);

// The 144 bytes of the header.
std::string BlfFileHeaderBytes(const TBlfFileHeader& header);

// The header from the first kBlfFileHeaderFields bytes of a file; "" or
// what is wrong with them.
std::string ReadBlfFileHeader(const uint8_t* bytes, TBlfFileHeader& header);
