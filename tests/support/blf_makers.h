#pragma once
// BLF files made by hand in the tests, byte by byte as Vector's layout has
// them (with zlib itself), for what python-can does not write: every frame
// object, both object header versions, stored containers, objects cut
// anywhere between containers, and files broken on purpose.

#include <zlib.h>

#include <cstdint>
#include <string>
#include <vector>

inline std::string Le(uint64_t value, int bytes) {
  std::string out;
  for (int i = 0; i < bytes; ++i) out.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
  return out;
}

inline std::string BlfBytes(const std::vector<uint8_t>& data) { return std::string(data.begin(), data.end()); }

// An object with its header of version 1 (32 bytes) or 2 (40), its stamp
// in nanoseconds (flags 2) or tens of microseconds (flags 1), and its
// padding.
inline std::string BlfObject(uint32_t type, const std::string& body, uint64_t stamp, int version = 1,
                             uint32_t flags = 2) {
  const uint32_t header = version == 2 ? 40 : 32;
  std::string out = "LOBJ" + Le(header, 2) + Le(static_cast<uint64_t>(version), 2) + Le(header + body.size(), 4) +
                    Le(type, 4) + Le(flags, 4);
  out += version == 2 ? Le(0, 1) + Le(0, 1) + Le(0, 2) + Le(stamp, 8) + Le(0, 8) : Le(0, 2) + Le(0, 2) + Le(stamp, 8);
  out += body;
  return out + std::string((header + body.size()) % 4, '\0');
}

// CAN_MESSAGE (16 bytes), or CAN_MESSAGE2 with its time and bits (24).
inline std::string CanMessageBody(uint16_t channel, uint8_t flags, uint8_t dlc, uint32_t id,
                                  const std::vector<uint8_t>& data) {
  std::string data8 = BlfBytes(data);
  data8.resize(8, '\0');
  return Le(channel, 2) + Le(flags, 1) + Le(dlc, 1) + Le(id, 4) + data8;
}
inline std::string CanMessage2Body(uint16_t channel, uint8_t flags, uint8_t dlc, uint32_t id,
                                   const std::vector<uint8_t>& data, uint32_t nanos, uint8_t bits) {
  return CanMessageBody(channel, flags, dlc, id, data) + Le(nanos, 4) + Le(bits, 1) + std::string(3, '\0');
}

// CAN_FD_MESSAGE (84 bytes, as python-can writes it).
inline std::string CanFdMessageBody(uint16_t channel, uint8_t flags, uint8_t dlc, uint32_t id, uint8_t fdFlags,
                                    const std::vector<uint8_t>& data) {
  std::string data64 = BlfBytes(data);
  data64.resize(64, '\0');
  return Le(channel, 2) + Le(flags, 1) + Le(dlc, 1) + Le(id, 4) + Le(0, 4) + Le(0, 1) + Le(fdFlags, 1) +
         Le(data.size(), 1) + std::string(5, '\0') + data64;
}

// CAN_FD_MESSAGE_64: 40 bytes, the data, then extended data if any.
inline std::string CanFd64Body(uint8_t channel, uint8_t dlc, uint32_t id, uint32_t flags, uint8_t direction,
                               const std::vector<uint8_t>& data, const std::string& extended = "") {
  const uint8_t extOffset = extended.empty() ? 0 : static_cast<uint8_t>(32 + 40 + data.size());
  return Le(channel, 1) + Le(dlc, 1) + Le(data.size(), 1) + Le(0, 1) + Le(id, 4) + Le(0, 4) + Le(flags, 4) +
         std::string(16, '\0') + Le(0, 2) + Le(direction, 1) + Le(extOffset, 1) + Le(0, 4) + BlfBytes(data) + extended;
}

// A container of these objects, compressed with zlib or stored.
inline std::string BlfContainer(const std::string& objects, bool compressed = true) {
  std::string payload = objects;
  if (compressed) {
    std::vector<Bytef> packed(compressBound(static_cast<uLong>(objects.size())));
    uLongf size = static_cast<uLongf>(packed.size());
    compress2(packed.data(), &size, reinterpret_cast<const Bytef*>(objects.data()), static_cast<uLong>(objects.size()), 6);
    payload.assign(reinterpret_cast<const char*>(packed.data()), size);
  }
  const uint64_t size = 32 + payload.size();
  return "LOBJ" + Le(16, 2) + Le(1, 2) + Le(size, 4) + Le(10, 4) + Le(compressed ? 2 : 0, 2) + std::string(6, '\0') +
         Le(objects.size(), 4) + std::string(4, '\0') + payload + std::string(size % 4, '\0');
}

inline std::string BlfFileHeader() {
  std::string header = "LOGG" + Le(144, 4);
  header.resize(144, '\0');
  return header;
}

// The stream of objects cut at these offsets into containers.
inline std::string BlfInContainers(const std::string& objects, const std::vector<std::size_t>& cuts,
                                   bool compressed = true) {
  std::string file = BlfFileHeader();
  std::size_t from = 0;
  for (std::size_t cut : cuts) {
    file += BlfContainer(objects.substr(from, cut - from), compressed);
    from = cut;
  }
  return file + BlfContainer(objects.substr(from), compressed);
}
