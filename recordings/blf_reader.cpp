#include "blf_reader.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "blf_container.h"
#include "blf_file_header.h"
#include "blf_object_header.h"
#include "number_text.h"

namespace {

constexpr std::size_t kPiece = 64 * 1024;

class TFileReader {
 public:
  TFileReader(std::istream& in, std::optional<uint64_t> fileSize, const TBlfObjectStream::TTake& take, TBlfTally& tally)
      : in_(in), fileSize_(fileSize), tally_(tally),
        stream_(take, [&tally](uint32_t type) { ++tally.Passed[type]; }), piece_(kPiece) {}

  std::string Read();

 private:
  std::size_t Get(uint8_t* into, std::size_t size);
  std::string Header();
  std::string Container(const TBlfBaseHeader& header);
  std::string Carried(uint64_t size, const std::function<std::string(const uint8_t*, std::size_t)>& use);
  std::string ObjectOfItsOwn(const TBlfBaseHeader& header, const uint8_t* base);
  std::string ContainerFault(const std::string& what) const {
    return "container " + std::to_string(tally_.Containers) + " at byte " + std::to_string(objectAt_) + ": " + what;
  }

  std::istream& in_;
  std::optional<uint64_t> fileSize_;
  TBlfTally& tally_;
  TBlfObjectStream stream_;
  TBlfInflater inflater_;
  std::vector<uint8_t> piece_;
  uint64_t at_ = 4;        // bytes read so far ("LOGG" before this)
  uint64_t objectAt_ = 0;  // where the object at the top being read begins
};

std::size_t TFileReader::Get(uint8_t* into, std::size_t size) {
  in_.read(reinterpret_cast<char*>(into), static_cast<std::streamsize>(size));
  const auto got = static_cast<std::size_t>(in_.gcount());
  at_ += got;
  return got;
}

std::string TFileReader::Header() {
  uint8_t fields[kBlfFileHeaderFields];
  std::memcpy(fields, kBlfFileSignature, 4);
  const std::size_t got = Get(fields + 4, sizeof fields - 4);
  if (got < sizeof fields - 4)
    return "its file header is cut short: the file is " + std::to_string(at_) + " bytes long";
  TBlfFileHeader header;
  if (std::string fault = ReadBlfFileHeader(fields, header); !fault.empty()) return fault;
  for (uint64_t rest = header.HeaderSize - kBlfFileHeaderFields; rest > 0;) {
    const std::size_t want = static_cast<std::size_t>(std::min<uint64_t>(rest, piece_.size()));
    if (Get(piece_.data(), want) < want)
      return "its file header of " + std::to_string(header.HeaderSize) + " bytes is cut short: the file is " +
             std::to_string(at_) + " bytes long";
    rest -= want;
  }
  return "";
}

// The size bytes of the object at the top after what was read of it, a
// piece at a time, each handed to use.
std::string TFileReader::Carried(uint64_t size, const std::function<std::string(const uint8_t*, std::size_t)>& use) {
  while (size > 0) {
    const std::size_t want = static_cast<std::size_t>(std::min<uint64_t>(size, piece_.size()));
    const std::size_t got = Get(piece_.data(), want);
    if (got > 0)
      if (std::string fault = use(piece_.data(), got); !fault.empty()) return fault;
    if (got < want) return "";  // the caller tells the end of the file
    size -= got;
  }
  return "";
}

std::string TFileReader::Container(const TBlfBaseHeader& header) {
  ++tally_.Containers;
  uint8_t fields[kBlfContainerHeaderSize - kBlfBaseHeaderSize];
  if (header.ObjectSize < kBlfContainerHeaderSize)
    return ContainerFault("its size " + std::to_string(header.ObjectSize) + " is less than its own header's 32 bytes");
  if (Get(fields, sizeof fields) < sizeof fields) return ContainerFault("the file ends within its header");
  const TBlfContainerFields container = ReadBlfContainerFields(fields);
  if (container.Method != kBlfStored && container.Method != kBlfZlib)
    return ContainerFault("its compression method is " + std::to_string(container.Method) +
                          ", neither 0 (none) nor 2 (zlib)");
  stream_.Enter({tally_.Containers, objectAt_});
  const uint64_t carried = header.ObjectSize - kBlfContainerHeaderSize;
  const uint64_t before = at_;
  std::string fault;
  if (container.Method == kBlfStored) {
    fault = Carried(carried, [&](const uint8_t* bytes, std::size_t size) { return stream_.Feed(bytes, size); });
  } else {
    inflater_.Begin();
    fault = Carried(carried, [&](const uint8_t* bytes, std::size_t size) {
      std::string inner;
      const std::string zlib = inflater_.Feed(bytes, size, [&](const uint8_t* out, std::size_t made) {
        inner = stream_.Feed(out, made);
        return inner.empty();
      });
      if (!inner.empty()) return inner;
      return zlib.empty() ? std::string() : ContainerFault("it does not inflate (" + zlib + ")");
    });
    if (fault.empty() && at_ - before == carried && !inflater_.Ended())
      fault = ContainerFault("it does not inflate: its zlib stream ends before its end");
  }
  if (fault.empty() && at_ - before < carried)
    fault = ContainerFault("the file ends within it: " + std::to_string(at_ - before) + " of its " +
                           std::to_string(carried) + " bytes after its header are there");
  return fault;
}

std::string TFileReader::ObjectOfItsOwn(const TBlfBaseHeader& header, const uint8_t* base) {
  // An object of the containers before it must have ended in them.
  if (std::string fault = stream_.Finish(); !fault.empty()) return fault;
  stream_.Enter({0, objectAt_});
  if (std::string fault = stream_.Feed(base, kBlfBaseHeaderSize); !fault.empty()) return fault;
  const uint64_t rest = header.ObjectSize > kBlfBaseHeaderSize ? header.ObjectSize - kBlfBaseHeaderSize : 0;
  const uint64_t before = at_;
  if (std::string fault = Carried(rest, [&](const uint8_t* bytes, std::size_t size) { return stream_.Feed(bytes, size); });
      !fault.empty())
    return fault;
  if (at_ - before < rest) return stream_.Finish();
  return "";
}

std::string TFileReader::Read() {
  if (std::string fault = Header(); !fault.empty()) return fault;
  for (;;) {
    uint8_t base[kBlfBaseHeaderSize];
    objectAt_ = at_;
    const std::size_t got = Get(base, sizeof base);
    if (got == 0) break;
    TBlfBaseHeader header;
    if (got < sizeof base || !ReadBlfBaseHeader(base, header)) {
      // Bytes after the last object that hold none: padding only.
      if (std::all_of(base, base + got, [](uint8_t b) { return b == 0; }) && got < sizeof base && in_.eof()) break;
      return "byte " + std::to_string(objectAt_) + ": " +
             (got < sizeof base ? "the file ends within an object's header, " + CountText(got, "byte", "bytes") + " of it"
                                : std::string("no object begins here (no LOBJ)"));
    }
    if (fileSize_ && header.ObjectSize > *fileSize_ - objectAt_)
      return (header.ObjectType == kBlfLogContainer ? "container " + std::to_string(tally_.Containers + 1)
                                                    : "object " + std::to_string(stream_.Objects() + 1)) +
             " at byte " + std::to_string(objectAt_) + ": its size " + std::to_string(header.ObjectSize) +
             " runs past the end of the file (" + std::to_string(*fileSize_) + " bytes)";
    const std::string fault =
        header.ObjectType == kBlfLogContainer ? Container(header) : ObjectOfItsOwn(header, base);
    if (!fault.empty()) return fault;
    // The padding after it.
    uint8_t padding[4];
    Get(padding, BlfPadding(header.ObjectSize));
  }
  if (in_.bad()) return "";
  return stream_.Finish();
}

}  // namespace

std::string ReadBlf(std::istream& in, std::optional<uint64_t> fileSize, const TBlfObjectStream::TTake& take,
                    TBlfTally& tally) {
  return TFileReader(in, fileSize, take, tally).Read();
}
