#include "can_frame.h"

namespace {

// The lengths of DLC 9 to 15.
constexpr uint8_t kLongLengths[] = {12, 16, 20, 24, 32, 48, 64};

}  // namespace

bool IsFdLength(unsigned n) { return n <= kMaxFdLength && FdLengthAtLeast(n) == n; }

uint8_t DlcOfLength(uint8_t length) {
  if (length <= kMaxClassicLength) return length;
  uint8_t dlc = 9;
  for (uint8_t longer : kLongLengths) {
    if (longer >= length) return dlc;
    ++dlc;
  }
  return 15;
}

uint8_t FdLengthOfDlc(uint8_t dlc) {
  if (dlc <= kMaxClassicLength) return dlc;
  return kLongLengths[(dlc > 15 ? 15 : dlc) - 9];
}
