#include "grid_text.h"

#include <cstdio>

namespace {

std::string Hex(uint32_t value, int digits) {
  char text[9];
  std::snprintf(text, sizeof text, "%0*X", digits, value);
  return text;
}

constexpr uint32_t kExtendedBit = 0x80000000u;

}  // namespace

std::string GridCellText(const TMessageSlot& slot, int col, bool tableEmpty) {
  if (col <= 0 || col >= kGridColumns) return {};
  if (tableEmpty) return "-";
  if (col == 1) return (slot.CanId & kExtendedBit) ? "29" : "11";
  if (col == 2) return Hex(slot.CanId & ~kExtendedBit, 8);
  if (col <= 10) {
    const int index = col - 3;
    return index < slot.Dlc ? Hex(slot.Data[index], 2) : "-";
  }
  if (col == 11) return std::to_string(slot.Dlc);
  return std::to_string(slot.SentCount.load(std::memory_order_relaxed));
}

TResizeResult ResizeToRows(int frameWidth, int frameHeight, int newHeight) {
  const int designHeight = frameHeight + kDesignClientHeight;
  const int asked = newHeight < designHeight ? designHeight : newHeight;
  const int extra = (asked - designHeight) / kRowStep * kRowStep;
  return {frameWidth + kDesignClientWidth, designHeight + extra, kDesignGridHeight + extra};
}
