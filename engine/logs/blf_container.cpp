#include "blf_container.h"

#include <zlib.h>

#include <algorithm>
#include <stdexcept>
#include <vector>

#include "blf_bytes.h"
#include "blf_object_header.h"

namespace {

constexpr std::size_t kPiece = 64 * 1024;

// One container around payload, stored or compressed.
void PutContainer(std::string& out, std::string_view objects, int level, std::vector<Bytef>& packed) {
  uLongf packedSize = 0;
  const bool compress = level > 0;
  level = std::min(level, Z_BEST_COMPRESSION);
  if (compress) {
    packed.resize(compressBound(static_cast<uLong>(objects.size())));
    packedSize = static_cast<uLongf>(packed.size());
    if (compress2(packed.data(), &packedSize, reinterpret_cast<const Bytef*>(objects.data()),
                  static_cast<uLong>(objects.size()), level) != Z_OK)
      throw std::runtime_error("zlib could not compress a BLF container");
  }
  const std::size_t payload = compress ? packedSize : objects.size();
  const auto size = static_cast<uint32_t>(kBlfContainerHeaderSize + payload);
  out.append(kBlfObjectSignature, 4);
  PutLe16(out, kBlfBaseHeaderSize);
  PutLe16(out, 1);
  PutLe32(out, size);
  PutLe32(out, kBlfLogContainer);
  PutLe16(out, compress ? kBlfZlib : kBlfStored);
  out.append(6, '\0');
  PutLe32(out, static_cast<uint32_t>(objects.size()));
  out.append(4, '\0');
  if (compress)
    out.append(reinterpret_cast<const char*>(packed.data()), packedSize);
  else
    out.append(objects);
  out.append(BlfPadding(size), '\0');
}

}  // namespace

TBlfContainers BlfContainers(std::string_view objects, int level) {
  TBlfContainers made;
  std::vector<Bytef> packed;
  for (std::size_t at = 0; at < objects.size(); at += kBlfContainerBytes) {
    const std::string_view part = objects.substr(at, kBlfContainerBytes);
    PutContainer(made.Bytes, part, level, packed);
    made.UncompressedSize += kBlfContainerHeaderSize + part.size();
  }
  return made;
}

TBlfContainerFields ReadBlfContainerFields(const uint8_t* at) { return {GetLe16(at), GetLe32(at + 8)}; }

struct TBlfInflater::TStream {
  z_stream Z{};
  bool Open = false;
  std::vector<uint8_t> Out = std::vector<uint8_t>(kPiece);
};

TBlfInflater::TBlfInflater() : stream_(std::make_unique<TStream>()) {}

TBlfInflater::~TBlfInflater() {
  if (stream_->Open) inflateEnd(&stream_->Z);
}

void TBlfInflater::Begin() {
  ended_ = stopped_ = false;
  if (stream_->Open) {
    inflateReset(&stream_->Z);
    return;
  }
  stream_->Z = z_stream{};
  if (inflateInit(&stream_->Z) != Z_OK) throw std::runtime_error("zlib could not start to inflate");
  stream_->Open = true;
}

std::string TBlfInflater::Feed(const uint8_t* in, std::size_t size,
                               const std::function<bool(const uint8_t*, std::size_t)>& take) {
  z_stream& z = stream_->Z;
  z.next_in = const_cast<Bytef*>(in);
  z.avail_in = static_cast<uInt>(size);
  while (!ended_ && !stopped_ && (z.avail_in > 0 || z.avail_out == 0)) {
    z.next_out = stream_->Out.data();
    z.avail_out = static_cast<uInt>(kPiece);
    const int result = inflate(&z, Z_NO_FLUSH);
    const std::size_t made = kPiece - z.avail_out;
    if (result == Z_STREAM_END) ended_ = true;
    if (result != Z_OK && result != Z_STREAM_END && !(result == Z_BUF_ERROR && made == 0 && z.avail_in == 0))
      return std::string("zlib: ") + (z.msg != nullptr ? z.msg : "error " + std::to_string(result));
    if (made > 0 && !take(stream_->Out.data(), made)) stopped_ = true;
    if (made == 0 && z.avail_in == 0) break;
  }
  return "";
}
