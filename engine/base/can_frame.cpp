#include "can_frame.h"

bool IsFdLength(unsigned n) { return n <= kMaxFdLength && FdLengthAtLeast(n) == n; }

uint8_t DlcOfLength(uint8_t length) {
  if (length <= kMaxClassicLength) return length;
  uint8_t dlc = 9;
  for (uint8_t longer : kFdLongLengths) {
    if (longer >= length) return dlc;
    ++dlc;
  }
  return 15;
}

uint8_t FdLengthOfDlc(uint8_t dlc) {
  if (dlc <= kMaxClassicLength) return dlc;
  return kFdLongLengths[(dlc > 15 ? 15 : dlc) - 9];
}
