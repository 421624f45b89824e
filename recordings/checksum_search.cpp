#include "checksum_search.h"

#include <algorithm>
#include <array>
#include <tuple>

#include "can_frame.h"

namespace {

constexpr TChecksumAlg kAlgOf[] = {TChecksumAlg::Xor,     TChecksumAlg::Sum,        TChecksumAlg::Crc8,
                                  TChecksumAlg::Crc8H2F, TChecksumAlg::Crc16Ccitt, TChecksumAlg::Crc32P4};
constexpr int kXor = 0, kSum = 1, kCrc8 = 2, kCrc16 = 4, kCrc32 = 5;
constexpr uint8_t kCrcStart = 0xFF;  // the register before the first byte, as ChecksumOf starts it

int Width(int alg) { return alg == kCrc16 ? 2 : alg == kCrc32 ? 4 : 1; }
int WidthClass(int width) { return width == 1 ? 0 : width == 2 ? 1 : 2; }

// The places of a frame of `length` bytes where a checksum of `width`
// bytes lies wholly within it.
uint64_t Within(uint8_t length, int width) {
  if (length < width) return 0;
  const unsigned places = length - static_cast<unsigned>(width) + 1;
  return places >= 64 ? ~uint64_t{0} : (uint64_t{1} << places) - 1;
}

uint64_t Bits(int place, int width) { return ((uint64_t{1} << width) - 1) << place; }

// One one-byte CRC's register steps, taken from ChecksumOf itself so that
// the search can never disagree with what the worker sends.  ChecksumOf of
// the single byte v ^ FFh is the register after one byte from FFh, ended by
// ^ FFh: Step(v) = ChecksumOf(v ^ FFh) ^ FFh.
struct TCrc8Steps {
  std::array<uint8_t, 256> Step{};
  // Back[n][x]: the register n bytes before one whose remainder is x.
  std::array<std::array<uint8_t, 256>, kMaxFdLength> Back{};
  // The lowest data identifier whose two bytes lead from the start value
  // to each register value.
  std::array<uint16_t, 256> DataIdTo{};
};

TCrc8Steps MakeSteps(TChecksumAlg alg) {
  TCrc8Steps s;
  for (unsigned v = 0; v < 256; ++v) {
    const uint8_t in = static_cast<uint8_t>(v ^ 0xFF);
    s.Step[v] = static_cast<uint8_t>(ChecksumOf(alg, &in, 1) ^ 0xFF);
  }
  std::array<uint8_t, 256> back{};
  for (unsigned v = 0; v < 256; ++v) back[s.Step[v]] = static_cast<uint8_t>(v);
  for (unsigned x = 0; x < 256; ++x) s.Back[0][x] = static_cast<uint8_t>(x);
  for (std::size_t n = 1; n < s.Back.size(); ++n)
    for (unsigned x = 0; x < 256; ++x) s.Back[n][x] = back[s.Back[n - 1][x]];
  std::array<bool, 256> found{};
  for (unsigned id = 0; id < 65536; ++id) {
    const uint8_t reg = s.Step[s.Step[kCrcStart ^ (id & 0xFF)] ^ (id >> 8)];
    if (!found[reg]) {
      found[reg] = true;
      s.DataIdTo[reg] = static_cast<uint16_t>(id);
    }
  }
  return s;
}

const TCrc8Steps& Crc8StepsOf(int k) {
  static const TCrc8Steps steps[2] = {MakeSteps(TChecksumAlg::Crc8), MakeSteps(TChecksumAlg::Crc8H2F)};
  return steps[k];
}

// crc16ccitt takes no final exclusive or, so it is linear in what follows
// the register: the checksum of data then the identifier's two bytes is
// the checksum of data then two zero bytes, exclusive or a term of the
// identifier alone, Term(id) = ChecksumOf(lo hi) ^ ChecksumOf(00 00),
// whatever the data.  Term is one to one; IdOf undoes it.
const std::array<uint16_t, 65536>& Crc16IdOf() {
  static const std::array<uint16_t, 65536> idOf = [] {
    std::array<uint16_t, 65536> table{};
    const uint8_t zeros[2] = {0, 0};
    const uint32_t base = ChecksumOf(TChecksumAlg::Crc16Ccitt, zeros, 2);
    for (unsigned id = 0; id < 65536; ++id) {
      const uint8_t bytes[2] = {static_cast<uint8_t>(id & 0xFF), static_cast<uint8_t>(id >> 8)};
      table[(ChecksumOf(TChecksumAlg::Crc16Ccitt, bytes, 2) ^ base) & 0xFFFF] = static_cast<uint16_t>(id);
    }
    return table;
  }();
  return idOf;
}

// The frame's bytes without the `width` bytes from `skip` on.
std::size_t Others(const uint8_t* data, uint8_t length, int skip, int width, uint8_t* out) {
  std::size_t n = 0;
  for (int i = 0; i < length; ++i)
    if (i < skip || i >= skip + width) out[n++] = data[i];
  return n;
}

}  // namespace

TChecksumSearch::TChecksumSearch() { std::fill(std::begin(fits_), std::end(fits_), ~uint64_t{0}); }


void TChecksumSearch::First(const uint8_t* data, uint8_t length) {
  lastLength_ = std::min<uint8_t>(length, kMaxFdLength);
  Check(data, lastLength_, true);
}

void TChecksumSearch::Next(const uint8_t* before, const uint8_t* data, uint8_t length) {
  length = std::min<uint8_t>(length, kMaxFdLength);  // a frame never holds more, whatever the caller passes
  uint64_t changed = 0;
  for (uint8_t i = 0; i < length; ++i)
    if (before[i] != data[i]) changed |= uint64_t{1} << i;
  for (const int width : {1, 2, 4}) {
    const int w = WidthClass(width);
    for (int c = 0; c + width <= length; ++c) {
      const uint64_t own = Bits(c, width);
      if (changed & own) ++byteChanges_[w][c];
      if (changed & ~own) ++coveredChanges_[w][c];
    }
  }
  // The same bytes again fit what they fitted: only the counts move.
  if (changed != 0 || length != lastLength_) Check(data, length, false);
  lastLength_ = length;
}

void TChecksumSearch::Check(const uint8_t* data, uint8_t length, bool first) {
  // A place beyond a frame holds no checksum of it.
  for (int k = 0; k < kAlgs; ++k) fits_[k] &= Within(length, Width(k));
  idFits_ &= Within(length, 2);
  uint8_t all = 0, total = 0;
  for (uint8_t i = 0; i < length; ++i) {
    all ^= data[i];
    total = static_cast<uint8_t>(total + data[i]);
  }
  // The xor of the others is the byte when the xor of all is 0.
  if (all != 0) fits_[kXor] = 0;
  for (uint8_t c = 0; c < length; ++c)
    if (static_cast<uint8_t>(2 * data[c]) != total) fits_[kSum] &= ~(uint64_t{1} << c);
  CheckCrc8(0, data, length, first);
  CheckCrc8(1, data, length, first);
  CheckCrc16(data, length, first);
  CheckCrc32(data, length);
}

void TChecksumSearch::CheckCrc8(int k, const uint8_t* data, uint8_t length, bool first) {
  const TChecksumAlg alg = kAlgOf[kCrc8 + k];
  uint64_t& fits = fits_[kCrc8 + k];
  uint8_t others[kMaxFdLength];
  for (int c = 0; c < length; ++c) {
    if (!(fits & (uint64_t{1} << c))) continue;
    const std::size_t n = Others(data, length, c, 1, others);
    // checksum = ChecksumOf(others) ^ Step^n(start ^ FFh) for a register
    // `start` before the data (linearity), so the start it needs is:
    const uint8_t needed =
        static_cast<uint8_t>(Crc8StepsOf(k).Back[n][data[c] ^ ChecksumOf(alg, others, n)] ^ kCrcStart);
    if (first)
      crc8Start_[k][c] = needed;
    else if (crc8Start_[k][c] != needed)
      fits &= ~(uint64_t{1} << c);
  }
}

void TChecksumSearch::CheckCrc16(const uint8_t* data, uint8_t length, bool first) {
  uint8_t covered[kMaxFdLength + 2];
  for (int c = 0; c + 1 < length; ++c) {
    const uint64_t bit = uint64_t{1} << c;
    if (!((fits_[kCrc16] | idFits_) & bit)) continue;
    const std::size_t n = Others(data, length, c, 2, covered);
    const uint32_t seen = data[c] | static_cast<uint32_t>(data[c + 1]) << 8;  // little-endian
    if (seen != ChecksumOf(TChecksumAlg::Crc16Ccitt, covered, n)) fits_[kCrc16] &= ~bit;
    if (!(idFits_ & bit)) continue;
    covered[n] = covered[n + 1] = 0;
    const uint16_t id = Crc16IdOf()[(seen ^ ChecksumOf(TChecksumAlg::Crc16Ccitt, covered, n + 2)) & 0xFFFF];
    if (first)
      crc16Id_[c] = id;
    else if (crc16Id_[c] != id)
      idFits_ &= ~bit;
  }
}

void TChecksumSearch::CheckCrc32(const uint8_t* data, uint8_t length) {
  uint8_t others[kMaxFdLength];
  for (int c = 0; c + 3 < length; ++c) {
    if (!(fits_[kCrc32] & (uint64_t{1} << c))) continue;
    const std::size_t n = Others(data, length, c, 4, others);
    uint32_t seen = 0;  // big-endian
    for (int i = 0; i < 4; ++i) seen = seen << 8 | data[c + i];
    if (seen != ChecksumOf(TChecksumAlg::Crc32P4, others, n)) fits_[kCrc32] &= ~(uint64_t{1} << c);
  }
}

std::vector<TChecksumFit> TChecksumSearch::Fits(uint64_t minChanges) const {
  std::vector<TChecksumFit> fits;
  for (int k = 0; k < kAlgs; ++k) {
    const int w = WidthClass(Width(k));
    for (int c = 0; c < kPlaces; ++c) {
      if (coveredChanges_[w][c] < minChanges) continue;
      const auto add = [&](bool hasId, uint16_t id) {
        fits.push_back({{kAlgOf[k], static_cast<uint8_t>(c), hasId, id}, byteChanges_[w][c]});
      };
      const uint64_t bit = uint64_t{1} << c;
      if (k == kCrc16 && (idFits_ & bit) && !(fits_[k] & bit)) add(true, crc16Id_[c]);
      if (!(fits_[k] & bit)) continue;
      if (k != kCrc8 && k != kCrc8 + 1) {
        add(false, 0);
        continue;
      }
      const uint8_t start = crc8Start_[k - kCrc8][c];
      if (start == kCrcStart)
        add(false, 0);
      else
        add(true, Crc8StepsOf(k - kCrc8).DataIdTo[start]);
    }
  }
  const auto order = [](const TChecksumFit& f) {
    return std::make_tuple(f.Rule.HasDataId, ~f.ByteChanges, static_cast<int>(f.Rule.Alg), f.Rule.Byte);
  };
  std::stable_sort(fits.begin(), fits.end(), [&](const TChecksumFit& a, const TChecksumFit& b) { return order(a) < order(b); });
  return fits;
}
