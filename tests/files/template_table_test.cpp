// The table's edits keep the slots and the template's rows in step.

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "rule_makers.h"
#include "template_table.h"

namespace {

// Applies table edits to a link block and a loaded template that Fill builds from the same frames,
// then reads both back. Ids takes the identifiers from the block's slots and Lines takes the line
// numbers from the template's rows, so an edit that shifts one side without the other shows up as
// two lists that disagree. Each test calls Fill first, as the edits and the checks address rows by
// index.
class TemplateTable : public ::testing::Test {
 protected:
  // Rows 0 to count-1 with identifiers 0 to count-1, on lines 8 on, each
  // with a sent count of 100 + its index.
  void Fill(int count) {
    std::vector<TTemplateFrame> frames;
    for (int k = 0; k < count; ++k) {
      TTemplateFrame frame;
      frame.CanId = static_cast<uint32_t>(k);
      frame.Enabled = k % 2 == 0;
      frame.Line = 8 + k;
      frame.Tail = " # " + std::to_string(k);
      frames.push_back(frame);
    }
    // The slots and the rows come from the same vector, so index k means the same frame on both
    // sides before the first edit.
    FillMessageTable(*block, frames);
    TTemplateContent content;
    content.Found = true;
    content.Frames = frames;
    loaded = LoadedTemplateOf(0, content);
    // A different count in each slot shows where an edit has carried it: 101 can only have come
    // from row 1.
    for (int k = 0; k < count; ++k) block->Messages[k].SentCount = static_cast<uint32_t>(100 + k);
  }
  std::vector<uint32_t> Ids() const {
    std::vector<uint32_t> ids;
    for (int k = 0; k < block->MessageCount; ++k) ids.push_back(FrameOf(block->Messages[k]).CanId);
    return ids;
  }
  std::vector<int> Lines() const {
    std::vector<int> lines;
    for (const TTemplateRow& row : loaded.Rows) lines.push_back(row.Line);
    return lines;
  }

  std::unique_ptr<TLinkBlock> block = std::make_unique<TLinkBlock>();
  TLoadedTemplate loaded;
};

TTemplateFrame NewFrame(uint32_t canId, const std::string& tail = "") {
  TTemplateFrame frame;
  frame.CanId = canId;
  frame.Enabled = true;
  frame.Tail = tail;
  return frame;
}

TEST_F(TemplateTable, InsertedFramesMoveTheRowsAfterThemWithTheirCounts) {
  Fill(3);
  ASSERT_EQ(InsertTableFrames(*block, loaded, 1, {NewFrame(0x50, " pasted"), NewFrame(0x51)}), "");
  EXPECT_EQ(Ids(), (std::vector<uint32_t>{0, 0x50, 0x51, 1, 2}));
  EXPECT_EQ(Lines(), (std::vector<int>{8, kAddedRow, kAddedRow, 9, 10}));
  EXPECT_EQ(loaded.Rows[1].Tail, " pasted");
  EXPECT_EQ(loaded.Rows[3].Tail, " # 1");
  EXPECT_EQ(block->Messages[3].SentCount, 101u);
  // Fill disables odd rows, so a 0 here shows that the flag of old row 1 moved along with its
  // count.
  EXPECT_EQ(block->Messages[3].Enabled, 0);
  EXPECT_EQ(block->Messages[1].SentCount, 0u);
  EXPECT_EQ(block->Messages[1].Enabled, 1);
  EXPECT_EQ(TableFrame(*block, loaded, 4).Tail, " # 2");

  // At the end, and past it.
  ASSERT_EQ(InsertTableFrames(*block, loaded, 99, {NewFrame(0x60)}), "");
  // Index 99 lies past the five rows, so the frame was appended as row 5 instead of being refused.
  EXPECT_EQ(Ids().back(), 0x60u);
  EXPECT_EQ(loaded.Rows.size(), 6u);
}

TEST_F(TemplateTable, DeletedFramesLeaveTheirLinesForTheNextSave) {
  Fill(4);
  ASSERT_EQ(InsertTableFrames(*block, loaded, 2, {NewFrame(0x50)}), "");
  EraseTableFrames(*block, loaded, 1, 2);  // row 1 (line 9) and the added row
  EXPECT_EQ(Ids(), (std::vector<uint32_t>{0, 2, 3}));
  EXPECT_EQ(Lines(), (std::vector<int>{8, 10, 11}));
  EXPECT_EQ(loaded.DeletedLines, (std::vector<int>{9}));
  EXPECT_EQ(block->Messages[1].SentCount, 102u);

  EraseTableFrames(*block, loaded, 2, 5);  // only what lies in the table
  // Row -3 lies outside the table. Moving the start up to 0 while keeping the count of 1 would
  // wrongly delete row 0.
  EraseTableFrames(*block, loaded, -3, 1);
  EXPECT_EQ(Ids(), (std::vector<uint32_t>{0, 2}));
  EXPECT_EQ(loaded.DeletedLines, (std::vector<int>{9, 11}));
}

TEST_F(TemplateTable, MoreThanTheTableHoldsIsRefusedWhole) {
  Fill(250);
  const std::vector<TTemplateFrame> six(6, NewFrame(0x70));
  // 250 + 6 = 256 is one over the limit, and not even the five that would fit are added.
  EXPECT_EQ(InsertTableFrames(*block, loaded, 0, six),
            "6 frames more would make 256, more than the 255 a message table holds; nothing was added.");
  EXPECT_EQ(block->MessageCount, 250);
  EXPECT_EQ(loaded.Rows.size(), 250u);
  EXPECT_EQ(FrameOf(block->Messages[0]).CanId, 0u);
  // 250 + 5 = 255 reaches the limit exactly, which is still allowed.
  EXPECT_EQ(InsertTableFrames(*block, loaded, 0, {six.begin(), six.begin() + 5}), "");
  EXPECT_EQ(block->MessageCount, 255);
}

TEST_F(TemplateTable, AnEditMarksItsRowAndReachesTheSlot) {
  Fill(2);
  TFrameContent frame = FrameOf(block->Messages[1]);
  frame.Data[0] = 0xAB;
  frame.Length = 1;
  frame.Rules.Checksum = Checksum(TChecksumAlg::Xor, 0);
  // Taken before the edit, since the check asks only that the version differs afterwards, not by
  // how much.
  const uint32_t version = block->Messages[1].Version;
  EditTableFrame(*block, loaded, 1, frame);
  EXPECT_EQ(FrameOf(block->Messages[1]), frame);
  EXPECT_NE(block->Messages[1].Version, version);
  EXPECT_FALSE(loaded.Rows[0].Edited);
  EXPECT_TRUE(loaded.Rows[1].Edited);
  // An edited row stays tied to its line; only the mark tells it from an untouched one.
  EXPECT_EQ(loaded.Rows[1].Line, 9);
  EditTableFrame(*block, loaded, 2, frame);  // no such row: nothing happens
  EXPECT_EQ(block->MessageCount, 2);
}

}  // namespace
