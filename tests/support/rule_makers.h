#pragma once
// Counter and checksum rules written short in the tests' tables.

#include <cstdint>

#include "frame_rules.h"

inline TCounterRule Counter(uint8_t byte, uint8_t start, uint8_t width, uint8_t min, uint8_t max, uint8_t step = 1) {
  return {true, byte, start, width, min, max, step};
}

inline TChecksumRule Checksum(TChecksumAlg alg, uint8_t byte) { return {alg, byte, false, 0}; }

inline TChecksumRule Checksum(TChecksumAlg alg, uint8_t byte, uint16_t dataId) { return {alg, byte, true, dataId}; }
