#pragma once
// The header before every object of a BLF file, inside the containers and
// out: a base of 16 bytes,
//   0  "LOBJ"   4  header size (u16)   6  header version (u16)
//   8  object size (u32, headers included, padding not)   12  object type (u32)
// then, for every object but a container, the rest of the header by its
// version:
//   version 1 (32 bytes in all): flags (u32), client index (u16), object
//     version (u16), time stamp (u64);
//   version 2 (40 bytes): flags (u32), time stamp status (u8), reserved
//     (u8), object version (u16), time stamp (u64), original time stamp (u64).
// The flags say the time stamp's unit, 10 us or 1 ns, counted from the
// measurement start of the file header.  An object is followed by as many
// bytes of padding as its size leaves over 4 (size % 4), as Vector's tools
// write it; a reader finds the next "LOBJ" within the next few bytes.

#include <cstddef>
#include <cstdint>
#include <string>

inline constexpr uint32_t kBlfCanMessage = 1;
inline constexpr uint32_t kBlfLogContainer = 10;
inline constexpr uint32_t kBlfCanErrorExt = 73;
inline constexpr uint32_t kBlfCanMessage2 = 86;
inline constexpr uint32_t kBlfCanFdMessage = 100;
inline constexpr uint32_t kBlfCanFdMessage64 = 101;

inline constexpr std::size_t kBlfBaseHeaderSize = 16;
inline constexpr std::size_t kBlfHeaderV1Size = 32;
inline constexpr std::size_t kBlfHeaderV2Size = 40;
inline constexpr char kBlfObjectSignature[] = "LOBJ";

inline constexpr uint32_t kBlfTimeTenMics = 0x1;
inline constexpr uint32_t kBlfTimeOneNans = 0x2;

struct TBlfBaseHeader {
  uint16_t HeaderSize = 0;
  uint16_t HeaderVersion = 0;
  uint32_t ObjectSize = 0;
  uint32_t ObjectType = 0;
};

// The padding after an object of this size.
constexpr std::size_t BlfPadding(uint32_t objectSize) { return objectSize % 4; }

// Whether the 4 bytes at `at` are "LOBJ".
bool IsBlfObjectStart(const uint8_t* at);

// The base header at `at` (kBlfBaseHeaderSize bytes); false when they do
// not begin with "LOBJ".
bool ReadBlfBaseHeader(const uint8_t* at, TBlfBaseHeader& header);

// What is wrong with the base header of an object other than a container,
// as a phrase ("its header size 20 is not ..."); "" when nothing is.
std::string BlfHeaderFault(const TBlfBaseHeader& header);

// The time stamp of an object whose header (checked by BlfHeaderFault)
// starts at `object`, in nanoseconds.
uint64_t BlfObjectNanos(const uint8_t* object);

// Appends the base header and a version 1 header stamped in nanoseconds,
// for an object of type with a body of bodySize bytes.
void PutBlfObjectHeader(std::string& out, uint32_t type, uint32_t bodySize, uint64_t nanos);
