#pragma once
// BLF's log containers: objects of type 10 at the top of the file that
// carry the other objects, back to back as one stream cut into pieces, so
// that an object may begin in one container and end in the next.  After
// the base header (16 bytes, header size 16, version 1):
//   0 compression method (u16: 0 none, 2 zlib)  2 reserved (u16, u32)
//   8 the size of the objects it carries, uncompressed (u32)  12 reserved (u32)
// then the objects, as they are or as one zlib stream (Debian's zlib).

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

inline constexpr uint16_t kBlfStored = 0;
inline constexpr uint16_t kBlfZlib = 2;
inline constexpr std::size_t kBlfContainerHeaderSize = 32;  // the base header and the container's fields
// The objects a container carries, as Vector's tools and python-can cut
// them.
inline constexpr std::size_t kBlfContainerBytes = 128 * 1024;

struct TBlfContainers {
  std::string Bytes;              // the containers, padding included
  uint64_t UncompressedSize = 0;  // the same with the objects stored plainly
};

// The objects cut into containers of kBlfContainerBytes each, the last
// one shorter, compressed at zlib's level (1 to 9), or stored as they are
// with level 0.
TBlfContainers BlfContainers(std::string_view objects, int level);

struct TBlfContainerFields {
  uint16_t Method = 0;
  uint32_t UncompressedSize = 0;
};
// The fields at `at`, the 16 bytes after a container's base header.
TBlfContainerFields ReadBlfContainerFields(const uint8_t* at);

// A container's zlib stream inflated piece by piece, so that a container of
// any size takes no more memory than a piece.
class TBlfInflater {
 public:
  TBlfInflater();
  ~TBlfInflater();
  TBlfInflater(const TBlfInflater&) = delete;
  TBlfInflater& operator=(const TBlfInflater&) = delete;

  // A new stream.
  void Begin();
  // Inflates the next bytes of the stream, handing each piece of what
  // comes out to take, which returns false to stop.  "" or why the stream
  // does not inflate (zlib's reason); bytes after the stream's end are
  // passed over.
  std::string Feed(const uint8_t* in, std::size_t size, const std::function<bool(const uint8_t*, std::size_t)>& take);
  // Whether the stream has reached its end.
  bool Ended() const { return ended_; }
  // Whether take stopped it.
  bool Stopped() const { return stopped_; }

 private:
  struct TStream;
  std::unique_ptr<TStream> stream_;
  bool ended_ = false;
  bool stopped_ = false;
};
