// What the grid shows for a slot, and the resize rule, as tables.

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "frame_content.h"
#include "grid_text.h"

namespace {

struct TSlotCase {
  const char* Name;
  uint32_t CanId;
  std::vector<uint8_t> Data;
  uint32_t Sent;
  bool TableEmpty;
  std::array<const char*, 12> Columns;  // columns 1 to 12
};

class TSlot {
 public:
  explicit TSlot(const TSlotCase& c) {
    slot_.CanId = c.CanId;
    for (std::size_t i = 0; i < c.Data.size(); ++i) slot_.Data[i] = c.Data[i];
    slot_.Dlc = static_cast<uint8_t>(c.Data.size());
    slot_.Length = slot_.Dlc.load();
    slot_.SentCount.store(c.Sent);
  }
  const TMessageSlot& Get() const { return slot_; }

 private:
  TMessageSlot slot_{};
};

const TSlotCase kSlotCases[] = {
    {"empty table shows dashes whatever the slot holds", 0x80000123, {1, 2, 3}, 7, true,
     {"-", "-", "-", "-", "-", "-", "-", "-", "-", "-", "-", "-"}},
    {"Dlc 3 shows three bytes, dashes after them", 0x1A0, {0x11, 0x22, 0x33}, 5, false,
     {"11", "000001A0", "11", "22", "33", "-", "-", "-", "-", "-", "3", "5"}},
    {"bit 31 shows 29 and the digits without it", 0x80000123, {}, 0, false,
     {"29", "00000123", "-", "-", "-", "-", "-", "-", "-", "-", "0", "0"}},
    {"800h without bit 31 still shows 11", 0x800, {0xAB}, 1, false,
     {"11", "00000800", "AB", "-", "-", "-", "-", "-", "-", "-", "1", "1"}},
    {"the widest 29-bit identifier", 0x9FFFFFFF, {}, 0, false,
     {"29", "1FFFFFFF", "-", "-", "-", "-", "-", "-", "-", "-", "0", "0"}},
    {"eight bytes in upper-case hex with leading zeros", 0x7FF, {0x0C, 0xFF, 0, 0xA0, 1, 2, 3, 0xDE}, 0, false,
     {"11", "000007FF", "0C", "FF", "00", "A0", "01", "02", "03", "DE", "8", "0"}},
    {"a count above 2^31 stays positive", 0x100, {}, 3000000000u, false,
     {"11", "00000100", "-", "-", "-", "-", "-", "-", "-", "-", "0", "3000000000"}},
    {"the largest count", 0x100, {}, 4294967295u, false,
     {"11", "00000100", "-", "-", "-", "-", "-", "-", "-", "-", "0", "4294967295"}},
};

TEST(Grid, CellTextsOfASlot) {
  for (const TSlotCase& c : kSlotCases) {
    SCOPED_TRACE(c.Name);
    const TSlot slot(c);
    EXPECT_EQ(GridCellText(slot.Get(), 0, c.TableEmpty), "") << "column 0 holds the enable box only";
    for (int col = 1; col < kGridColumns; ++col)
      EXPECT_EQ(GridCellText(slot.Get(), col, c.TableEmpty), c.Columns[static_cast<std::size_t>(col - 1)])
          << "column " << col;
  }
}

// An FD frame: its kind beside the identifier's width, its first eight
// bytes, and its whole length.
TEST(Grid, AnFdFrameShowsItsKindItsFirstBytesAndItsLength) {
  for (const uint8_t kind : {kSlotFd, static_cast<uint8_t>(kSlotFd | kSlotBrs)}) {
    TMessageSlot slot{};
    slot.CanId = 0x1A0;
    for (int i = 0; i < 12; ++i) slot.Data[i] = static_cast<uint8_t>(0xA0 + i);
    slot.Dlc = 12;
    slot.Length = 12;
    slot.Kind = kind;
    const std::array<const char*, 12> columns = {(kind & kSlotBrs) != 0 ? "11 FD+BRS" : "11 FD",
                                                 "000001A0", "A0", "A1", "A2", "A3", "A4", "A5", "A6", "A7", "12", "0"};
    for (int col = 1; col < kGridColumns; ++col)
      EXPECT_EQ(GridCellText(slot, col, false), columns[static_cast<std::size_t>(col - 1)]) << "column " << col;
    // Sent on a trigger, it says so too, as its template line does.
    EXPECT_EQ(GridCellText(slot, 1, false, {.OnTrigger = true}), std::string(columns[0]) + " ON");
  }
  TMessageSlot classic{};
  classic.CanId = 0x80000123;
  EXPECT_EQ(GridCellText(classic, 1, false, {.OnTrigger = true}), "29 ON");
}

// A counter's and a checksum's byte show what last went out (the worker
// computes them per frame); before the first frame, and every other byte,
// show the frame as it is held.
TEST(Grid, CountedBytesShowTheLastFrameSent) {
  TMessageSlot slot{};
  slot.CanId = 0x100;
  for (int i = 0; i < 4; ++i) slot.Data[i] = static_cast<uint8_t>(0x10 + i);
  slot.Dlc = slot.Length = 4;
  TFrameRules rules;
  rules.Counter = {.On = true, .Byte = 1, .Start = 0, .Width = 4, .Min = 0, .Max = 15, .Step = 1};
  rules.Checksum = {.Alg = TChecksumAlg::Xor, .Byte = 3};
  slot.Rules = PackRules(rules);
  const uint8_t sent[8] = {0x10, 0x17, 0x12, 0xC5};
  StoreSentData(slot, sent, 8);
  auto bytes = [&] {
    std::vector<std::string> out;
    for (int col = 3; col < 7; ++col) out.push_back(GridCellText(slot, col, false));
    return out;
  };
  EXPECT_EQ(bytes(), (std::vector<std::string>{"10", "11", "12", "13"})) << "nothing sent yet";
  slot.SentCount = 1;
  EXPECT_EQ(bytes(), (std::vector<std::string>{"10", "17", "12", "C5"}));
  // A byte taken from a frame it follows shows as it went out too.
  EXPECT_EQ(GridCellText(slot, 5, false, {.Followed = 0x04}), "12");
  const uint8_t followed[8] = {0x10, 0x17, 0xAB, 0xC5};
  StoreSentData(slot, followed, 8);
  EXPECT_EQ(GridCellText(slot, 5, false, {.Followed = 0x04}), "AB");
  EXPECT_EQ(GridCellText(slot, 5, false), "12");
}

TEST(Grid, ColumnsAddUpToWhatTheGridHolds) {
  int total = 0;
  for (int width : kGridColWidths) total += width + kGridLineWidth;
  // The 377-pixel grid less its border and a scroll bar still holds every column.
  EXPECT_EQ(total, 356);
}

struct TResizeCase {
  int FrameWidth, FrameHeight, AskedHeight;
  int Width, Height, GridHeight;
};

TEST(Grid, ResizeRuleKeepsTheWidthAndWholeRows) {
  const TResizeCase cases[] = {
      // Client sizes (no frame).
      {0, 0, 300, 393, 295, 118},  // a template asking 500 x 300
      {0, 0, 200, 393, 200, 23},
      {0, 0, 218, 393, 200, 23},   // one pixel short of the next row
      {0, 0, 219, 393, 219, 42},
      {0, 0, 237, 393, 219, 42},
      {0, 0, 199, 393, 200, 23},   // never below the design height
      {0, 0, -50, 393, 200, 23},
      {0, 0, 200 + 254 * 19, 393, 200 + 254 * 19, 23 + 254 * 19},
      // Outer sizes with a frame: the rule works on the client part.
      {10, 30, 330, 403, 325, 118},
      {10, 30, 229, 403, 230, 23},
      {10, 30, 249, 403, 249, 42},
  };
  for (const TResizeCase& c : cases) {
    SCOPED_TRACE(testing::Message() << "frame " << c.FrameWidth << "x" << c.FrameHeight << ", asked "
                                    << c.AskedHeight);
    const TResizeResult r = ResizeToRows(c.FrameWidth, c.FrameHeight, c.AskedHeight);
    EXPECT_EQ(r.Width, c.Width);
    EXPECT_EQ(r.Height, c.Height);
    EXPECT_EQ(r.GridHeight, c.GridHeight);
  }
}

}  // namespace
