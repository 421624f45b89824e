// BLF files come from other programs and from cut-off or damaged copies,
// so their bytes can be anything.  Whatever they hold, the reader must end
// (no object size or zlib stream makes it wait or grow), refuse on one line
// of text saying where, and give only frames a template can hold; told the
// file's size or not (a pipe), it gives the same frames up to where it
// refuses.  And what the program's own BLF writer makes of frames comes
// back as those frames.
//
// Input: a BLF file ("LOGG" is put in front when it does not begin so); or,
// after a first byte 0, frames written plainly for the writer: a byte of
// zlib's level (modulo 10, 0 storing the objects as they are), then per
// frame a kind byte (bit 0 FD, bit 1 BRS, bit 2 ESI, bit 3 29-bit, bit 4
// Rx), a byte of the identifier, a length byte (low 6 bits) and the data.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

#include "blf_can_objects.h"
#include "blf_container.h"
#include "blf_file_header.h"
#include "blf_reader.h"
#include "fuzz_check.h"

namespace {

struct TGot {
  std::vector<TBlfCanFrame> Frames;
  std::vector<uint64_t> Nanos;
  std::string Fault;
};

void CheckFrame(const TBlfCanFrame& f) {
  const TCanFrame& c = f.Frame;
  FUZZ_CHECK(c.Fd ? IsFdLength(c.Length) : c.Length <= kMaxClassicLength);
  FUZZ_CHECK(c.Fd || (!c.Brs && !f.Esi));
  FUZZ_CHECK(!f.Remote || !c.Fd);
  FUZZ_CHECK((c.CanId & 0x80000000u) ? (c.CanId & 0x7FFFFFFFu) <= 0x1FFFFFFFu : c.CanId <= 0x7FFu);
}

TGot Read(const std::string& file, bool sizeKnown) {
  TGot got;
  std::istringstream in(file.substr(4));
  TBlfTally tally;
  const auto take = [&](const TBlfCanFrame& f, uint64_t nanos) {
    CheckFrame(f);
    got.Frames.push_back(f);
    got.Nanos.push_back(nanos);
    return std::string();
  };
  got.Fault = ReadBlf(in, sizeKnown ? std::optional<uint64_t>(file.size()) : std::nullopt, take, tally);
  FUZZ_CHECK(got.Fault.find('\n') == std::string::npos);
  return got;
}

bool Same(const TBlfCanFrame& a, const TBlfCanFrame& b) {
  return a.Frame.CanId == b.Frame.CanId && a.Frame.Length == b.Frame.Length && a.Frame.Fd == b.Frame.Fd &&
         a.Frame.Brs == b.Frame.Brs && a.Esi == b.Esi && a.Remote == b.Remote && a.Direction == b.Direction &&
         a.Channel == b.Channel && std::equal(a.Frame.Data, a.Frame.Data + a.Frame.Length, b.Frame.Data);
}

void ReadAsFile(const uint8_t* data, std::size_t size) {
  std::string file(reinterpret_cast<const char*>(data), size);
  if (file.rfind("LOGG", 0) != 0) file = "LOGG" + file;
  const TGot sized = Read(file, true), piped = Read(file, false);
  // Told the size, the reader may refuse sooner, never later.
  FUZZ_CHECK(sized.Frames.size() <= piped.Frames.size());
  for (std::size_t i = 0; i < sized.Frames.size(); ++i) {
    FUZZ_CHECK(Same(sized.Frames[i], piped.Frames[i]));
    FUZZ_CHECK(sized.Nanos[i] == piped.Nanos[i]);
  }
  if (sized.Fault.empty()) FUZZ_CHECK(piped.Fault.empty() && sized.Frames.size() == piped.Frames.size());
}

void WriteAndReadBack(const uint8_t* data, std::size_t size) {
  if (size == 0) return;
  const int level = data[0] % 10;
  std::vector<TBlfCanFrame> written;
  std::string objects;
  uint64_t nanos = 0;
  for (std::size_t i = 1; i + 3 <= size;) {
    TBlfCanFrame f;
    const uint8_t kind = data[i];
    f.Frame.Fd = (kind & 1) != 0;
    f.Frame.Brs = f.Frame.Fd && (kind & 2) != 0;
    f.Esi = f.Frame.Fd && (kind & 4) != 0;
    f.Frame.CanId = (kind & 8) ? 0x80000000u | (0x1FFFFF00u + data[i + 1]) : 0x700u + data[i + 1];
    f.Direction = (kind & 16) ? TBusDirection::Rx : TBusDirection::Tx;
    const unsigned asked = data[i + 2] & 0x3F;
    f.Frame.Length = f.Frame.Fd ? FdLengthAtLeast(asked) : static_cast<uint8_t>(std::min(asked, 8u));
    i += 3;
    for (uint8_t k = 0; k < f.Frame.Length; ++k) f.Frame.Data[k] = i < size ? data[i++] : 0;
    nanos += 1000 * kind;
    PutBlfFrameObject(objects, f, nanos);
    written.push_back(f);
  }
  const TBlfContainers containers = BlfContainers(objects, level);
  TBlfFileHeader header;
  header.ObjectCount = static_cast<uint32_t>(written.size());
  const std::string file = BlfFileHeaderBytes(header) + containers.Bytes;
  const TGot back = Read(file, true);
  FUZZ_CHECK(back.Fault.empty());
  FUZZ_CHECK(back.Frames.size() == written.size());
  for (std::size_t i = 0; i < written.size(); ++i) FUZZ_CHECK(Same(back.Frames[i], written[i]));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  if (size > 0 && data[0] == 0)
    WriteAndReadBack(data + 1, size - 1);
  else
    ReadAsFile(data, size);
  return 0;
}
