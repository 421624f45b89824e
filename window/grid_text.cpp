#include "grid_text.h"

#include <cstdio>

#include "frame_content.h"

namespace {

std::string Hex(uint32_t value, int digits) {
  char text[9];
  std::snprintf(text, sizeof text, "%0*X", digits, value);
  return text;
}

constexpr uint32_t kExtendedBit = 0x80000000u;

// The byte as the grid shows it: a counter's or checksum's byte, or one
// taken from a frame it follows, as it last went out (the worker puts it in
// for every frame), any other byte as the frame holds it.
uint8_t ShownByte(const TMessageSlot& slot, int index, uint64_t followed) {
  const TFrameRules rules = UnpackRules(slot.Rules.load(std::memory_order_relaxed));
  const TChecksumRule& sum = rules.Checksum;
  const bool computed = (rules.Counter.On && rules.Counter.Byte == index) ||
                        (index >= sum.Byte && index < sum.Byte + ChecksumWidth(sum.Alg)) || ((followed >> index) & 1u) != 0;
  uint8_t sent[kMaxFdLength];
  if (computed && slot.SentCount.load(std::memory_order_relaxed) != 0 && LoadSentData(slot, sent)) return sent[index];
  return slot.Data[index].load(std::memory_order_relaxed);
}

}  // namespace

std::string GridCellText(const TMessageSlot& slot, int col, bool tableEmpty, const TGridMarks& marks) {
  if (col <= 0 || col >= kGridColumns) return {};
  if (tableEmpty) return "-";
  if (col == 1) {
    // An FD frame says so beside its identifier's width; its first eight
    // bytes show in the byte columns, all of them in the frame dialog.
    const std::string width = (slot.CanId & kExtendedBit) ? "29" : "11";
    const uint8_t kind = slot.Kind.load(std::memory_order_relaxed);
    const std::string on = marks.OnTrigger ? " ON" : "";
    if ((kind & kSlotFd) == 0) return width + on;
    return width + ((kind & kSlotBrs) != 0 ? " FD+BRS" : " FD") + on;
  }
  if (col == 2) return Hex(slot.CanId & ~kExtendedBit, 8);
  if (IsByteColumn(col)) {
    const int index = col - kFirstByteColumn;
    return index < slot.Dlc ? Hex(ShownByte(slot, index, marks.Followed), 2) : "-";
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
