#pragma once
// The search for a checksum in the frames of one identifier, frame by
// frame in constant memory, with the algorithms the worker computes
// (frame_rules.h): for each place in a frame of up to 64 bytes and each
// algorithm, whether every frame holds there the checksum of its other
// bytes.  One-byte checksums (xor, sum, crc8, crc8h2f) fill one byte, a
// crc16ccitt two (little-endian), a crc32p4 four (big-endian), as the E2E
// profiles of long CAN FD payloads carry them.
//
// The CRCs with a data identifier need no search per frame.  A CRC
// register's way through bytes is linear, so for crc8 and crc8h2f the two
// identifier bytes before the data only choose the register's value before
// it (one of 256): each frame tells which value its checksum needs, and the
// byte fits while that value stays the same.  256 data identifiers lead to
// each value, and any one of them gives the same checksums; the lowest is
// taken, found by trying all 65536.  A needed value equal to the CRC's own
// start value is the form without a data identifier.  crc16ccitt takes its
// identifier after the data, where the two bytes add a term of their own to
// the checksum, one for each identifier: each frame tells which identifier
// its checksum needs.

#include <cstdint>
#include <vector>

#include "frame_rules.h"

struct TChecksumFit {
  TChecksumRule Rule;
  uint64_t ByteChanges = 0;  // how often the checksum's bytes changed between frames
};

class TChecksumSearch {
 public:
  TChecksumSearch();

  void First(const uint8_t* data, uint8_t length);
  void Next(const uint8_t* before, const uint8_t* data, uint8_t length);

  // Every place and algorithm that fits every frame, over data that
  // varied at least minChanges times, in the order of preference: the
  // forms without a data identifier first, then the checksums that changed
  // most (with xor every byte fits once one does: the checksum is the one
  // that changes with the rest), then xor, sum, crc8, crc8h2f, crc16ccitt,
  // crc32p4, then the lower byte.
  std::vector<TChecksumFit> Fits(uint64_t minChanges) const;

 private:
  static constexpr int kPlaces = 64;
  // The algorithms by the widths they fill: the four one-byte ones, then
  // crc16ccitt and crc32p4.
  static constexpr int kAlgs = 6;
  void Check(const uint8_t* data, uint8_t length, bool first);
  void CheckCrc8(int k, const uint8_t* data, uint8_t length, bool first);
  void CheckCrc16(const uint8_t* data, uint8_t length, bool first);
  void CheckCrc32(const uint8_t* data, uint8_t length);

  uint64_t fits_[kAlgs];                        // a bit per place that fits every frame so far
  uint64_t idFits_ = ~uint64_t{0};              // crc16ccitt with a data identifier, a bit per place
  uint8_t crc8Start_[2][kPlaces] = {};          // the register's value that place needs before the data
  uint16_t crc16Id_[kPlaces] = {};              // the data identifier that place needs after the data
  // By the checksum's width (1, 2 or 4 bytes) and place: frames whose
  // bytes outside the checksum's changed, and frames whose checksum bytes
  // changed.
  uint64_t coveredChanges_[3][kPlaces] = {};
  uint64_t byteChanges_[3][kPlaces] = {};
  uint8_t lastLength_ = 0;
};
