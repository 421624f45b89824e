#include "blf_object_header.h"

#include <cstring>
#include <limits>

#include "blf_bytes.h"

bool IsBlfObjectStart(const uint8_t* at) { return std::memcmp(at, kBlfObjectSignature, 4) == 0; }

bool ReadBlfBaseHeader(const uint8_t* at, TBlfBaseHeader& header) {
  if (!IsBlfObjectStart(at)) return false;
  header.HeaderSize = GetLe16(at + 4);
  header.HeaderVersion = GetLe16(at + 6);
  header.ObjectSize = GetLe32(at + 8);
  header.ObjectType = GetLe32(at + 12);
  return true;
}

std::string BlfHeaderFault(const TBlfBaseHeader& header) {
  if (header.HeaderVersion != 1 && header.HeaderVersion != 2)
    return "its header version is " + std::to_string(header.HeaderVersion) + ", neither 1 nor 2";
  const std::size_t least = header.HeaderVersion == 1 ? kBlfHeaderV1Size : kBlfHeaderV2Size;
  if (header.HeaderSize < least)
    return "its header of version " + std::to_string(header.HeaderVersion) + " is " +
           std::to_string(header.HeaderSize) + " bytes, less than the " + std::to_string(least) + " it needs";
  if (header.ObjectSize < header.HeaderSize)
    return "its size " + std::to_string(header.ObjectSize) + " is less than its header's " +
           std::to_string(header.HeaderSize);
  return "";
}

uint64_t BlfObjectNanos(const uint8_t* object) {
  const uint8_t* rest = object + kBlfBaseHeaderSize;
  const uint32_t flags = GetLe32(rest);
  // Both versions keep the stamp 8 bytes into the rest of the header.
  const uint64_t stamp = GetLe64(rest + 8);
  if (flags != kBlfTimeTenMics) return stamp;
  constexpr uint64_t kMost = std::numeric_limits<uint64_t>::max() / 10000;
  return stamp > kMost ? std::numeric_limits<uint64_t>::max() : stamp * 10000;
}

void PutBlfObjectHeader(std::string& out, uint32_t type, uint32_t bodySize, uint64_t nanos) {
  out.append(kBlfObjectSignature, 4);
  PutLe16(out, kBlfHeaderV1Size);
  PutLe16(out, 1);
  PutLe32(out, static_cast<uint32_t>(kBlfHeaderV1Size + bodySize));
  PutLe32(out, type);
  PutLe32(out, kBlfTimeOneNans);
  PutLe16(out, 0);  // client index
  PutLe16(out, 0);  // object version
  PutLe64(out, nanos);
}
