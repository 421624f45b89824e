#pragma once
// BLF's numbers are little-endian whatever the machine: written and read
// byte by byte here, so that the layout files say only where each field
// lies.

#include <cstddef>
#include <cstdint>
#include <string>

inline void PutLe(std::string& out, uint64_t value, std::size_t bytes) {
  for (std::size_t i = 0; i < bytes; ++i) out.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
}
inline void PutLe16(std::string& out, uint16_t value) { PutLe(out, value, 2); }
inline void PutLe32(std::string& out, uint32_t value) { PutLe(out, value, 4); }
inline void PutLe64(std::string& out, uint64_t value) { PutLe(out, value, 8); }

inline uint64_t GetLe(const uint8_t* at, std::size_t bytes) {
  uint64_t value = 0;
  for (std::size_t i = bytes; i-- > 0;) value = (value << 8) | at[i];
  return value;
}
inline uint16_t GetLe16(const uint8_t* at) { return static_cast<uint16_t>(GetLe(at, 2)); }
inline uint32_t GetLe32(const uint8_t* at) { return static_cast<uint32_t>(GetLe(at, 4)); }
inline uint64_t GetLe64(const uint8_t* at) { return GetLe(at, 8); }
