// Saving an edited table: into the loaded template, where every line the
// table does not own stays as it was, and as a new template.

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "file_test_helpers.h"
#include "rule_makers.h"
#include "template_file.h"
#include "template_table.h"
#include "test_dir.h"

namespace fs = std::filesystem;

namespace {

const std::vector<std::string> kHead = {"Engine bus", "500000", "4", "2", "219", "393", "100", "200"};
// The values that write lines 1 to 7 back as kHead has them.
const TTemplateSettings kValues{500000, 4, 2, 219, 393, 100, 200};

// Every line ends in CR LF, the last one too. The files are compared byte by byte, so a save that
// changed the line ends would show.
std::string Text(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += line + "\r\n";
  return text;
}

// Builds the contents of a whole file, used both to write one and to say what a save must leave
// behind.
std::string WithHead(const std::vector<std::string>& frameLines) {
  std::vector<std::string> lines = kHead;
  lines.insert(lines.end(), frameLines.begin(), frameLines.end());
  return Text(lines);
}

// Data bytes padded to 39 characters, so that rules and comments can follow.
std::string Padded(const std::string& head) { return std::string(head).append(kFrameLineHead - head.size(), ' '); }

// The bytes are copied without a length check, so the data must fit in frame.Data. The period is
// 100, which is why the lines made from such a frame read 0064.
TFrameContent Content(uint32_t canId, std::vector<uint8_t> data, TFrameRules rules = {}) {
  TFrameContent frame;
  frame.CanId = canId;
  frame.Period = 100;
  std::copy(data.begin(), data.end(), frame.Data);
  frame.Length = static_cast<uint8_t>(data.size());
  frame.Rules = rules;
  return frame;
}

// A frame without any text after its data, as a newly added one has. Empty data is allowed and is
// written as "--".
TTemplateFrame Added(uint32_t canId, std::vector<uint8_t> data, bool enabled = true) {
  return FrameWith(Content(canId, std::move(data)), enabled, "");
}

// The table in block and the record in loaded describe the same rows: loaded knows which line each
// row came from and whether it was edited. Rows must be inserted, erased and edited through the
// table functions, which take both. Only Enabled is set directly in the block.
class TemplateSave : public ::testing::Test {
 protected:
  void SetUp() override { fs::create_directory(Folder()); }
  fs::path Folder() const { return dir.Path() / "TEMPLATES"; }
  fs::path File(int n) const { return TemplatePath(dir.DirWithSlash(), n); }

  // Template n into the table, as the window's LOAD puts it there.
  void Load(int n) {
    // The ASSERT leaves only Load, not the calling test. It does keep a template that failed to
    // load from reaching the table.
    const TTemplateContent c = LoadTemplateFile(dir.DirWithSlash(), n);
    ASSERT_EQ(c.Error, "");
    FillMessageTable(*block, c.Frames);
    loaded = LoadedTemplateOf(n, c);
  }
  // Gives back the error text, empty on success.
  std::string Save() { return SaveTemplateFile(dir.DirWithSlash(), loaded, kValues, *block); }
  // On success loaded becomes the record of the new file, so a later Save goes there. maxNumber is
  // the highest number that may be taken.
  TNewTemplate SaveNew(const std::string& title, int maxNumber = 999) {
    return SaveNewTemplateFile(dir.DirWithSlash(), title, kValues, loaded, *block, maxNumber);
  }
  std::vector<TTemplateFrame> Reloaded(int n) const {
    const TTemplateContent c = LoadTemplateFile(dir.DirWithSlash(), n);
    EXPECT_EQ(c.Error, "");
    return c.Frames;
  }

  TTestDir dir;
  // Value-initialised by make_unique, so a test that never calls Load starts with an empty table.
  std::unique_ptr<TLinkBlock> block = std::make_unique<TLinkBlock>();
  TLoadedTemplate loaded;
};

// Four frames among seven lines, with the spacing a save could easily spoil: two blanks or a tab
// before a rule, blanks at the end of a line, a comment ahead of the rules. The range 00-15+1 is
// also written out longer than needed.
const std::vector<std::string> kRuledFrames = {
    "1 000A 00000100 00 00 11 22 33 44 55 66  counter=1.0/4:0-14 checksum=0:crc8h2f@1234",
    "",
    Padded("0 0014 00000101 10 20 30") + "brake light counter=2.4/4:00-15+1\tchecksum=1:xor  ",
    "a line of notes",
    Padded("1 0064 80000102 --") + "   spare",
    "1 03E8 00000103 01 02",
    "trailing text",
};

TEST_F(TemplateSave, RulesAndCommentsComeBackUnchanged) {
  const std::string text = WithHead(kRuledFrames);
  WriteBytes(File(0), text);
  Load(0);
  ASSERT_EQ(block->MessageCount, 4);
  EXPECT_TRUE(FrameOf(block->Messages[0]).Rules.Checksum.HasDataId);
  // Nothing was edited, so every line must be kept as it stands.
  ASSERT_EQ(Save(), "");
  EXPECT_EQ(ReadBytes(File(0)), text);

  // Edited without a change, every line is written anew from the frame
  // and its tail, and comes out the same: rule words that already say the
  // rule stay as written.
  for (int k = 0; k < block->MessageCount; ++k) EditTableFrame(*block, loaded, k, FrameOf(block->Messages[k]));
  ASSERT_EQ(Save(), "");
  EXPECT_EQ(ReadBytes(File(0)), text);

  const std::vector<TTemplateFrame> again = Reloaded(0);
  ASSERT_EQ(again.size(), 4u);
  // The text alone could match while the rules were misread, so the parsed rules are compared with
  // the table too.
  for (int k = 0; k < 4; ++k) EXPECT_EQ(again[k].Rules, FrameOf(block->Messages[k]).Rules) << k;
}

TEST_F(TemplateSave, EditedAddedAndDeletedFramesLeaveEveryOtherLineInPlace) {
  WriteBytes(File(0), WithHead({"1 0064 00000001 01", "", "# a note", Padded("0 0064 00000002 02") + " brake  light",
                                "1 0064 00000003 03", "", "trailing text"}));
  Load(0);
  // Switching a frame changes only the first character of its line. It does not count as an edit.
  block->Messages[0].Enabled = 0;
  // An edited row is then erased, to show that the edit does not keep its line alive.
  EditTableFrame(*block, loaded, 1, Content(0x2, {0xAA, 0xBB}, {Counter(0, 0, 4, 0, 15), {}}));
  // The rows are now 1, 10, 11, 2, 3 by identifier. Erasing two from row 3 takes 2 and 3 away, and
  // 12 then goes to the end.
  ASSERT_EQ(InsertTableFrames(*block, loaded, 1, {Added(0x10, {0x10}), Added(0x11, {}, false)}), "");
  EraseTableFrames(*block, loaded, 3, 2);  // the edited frame and frame 3: the edited one's line goes too
  ASSERT_EQ(InsertTableFrames(*block, loaded, 3, {Added(0x12, {0x12})}), "");
  ASSERT_EQ(Save(), "");
  // Added frames follow the line of the frame before them, so all three come ahead of the blank
  // line and the note. The lines that are no frames stay, in their order.
  const std::string expected =
      WithHead({"0 0064 00000001 01", "1 0064 00000010 10", "0 0064 00000011 --", "1 0064 00000012 12", "",
                "# a note", "", "trailing text"});
  EXPECT_EQ(ReadBytes(File(0)), expected);
  // The record follows the file: saving again changes nothing.
  ASSERT_EQ(Save(), "");
  EXPECT_EQ(ReadBytes(File(0)), expected);
}

TEST_F(TemplateSave, AnEditedFrameGetsItsWholeLineWithItsCommentsAfterIt) {
  WriteBytes(File(0), WithHead({"1 0064 00000001 01", "", "# a note", Padded("0 0064 00000002 02") + " brake  light",
                                "1 0064 00000003 03", "", "trailing text"}));
  Load(0);
  // The new identifier has bit 31 set and the data grows by a byte. Enabled is not part of the
  // content, so the line keeps its leading 0.
  EditTableFrame(*block, loaded, 1, Content(0x80000002, {0xAA, 0xBB}, {Counter(0, 0, 4, 0, 15), {}}));
  ASSERT_EQ(InsertTableFrames(*block, loaded, 1, {Added(0x10, {0x10})}), "");
  EraseTableFrames(*block, loaded, 3, 1);
  ASSERT_EQ(Save(), "");
  // The edited line stays below its note. The new rule goes in front of the comment, whose double
  // blank survives, and the range 0 to 15 is not written because four bits count that far anyway.
  EXPECT_EQ(ReadBytes(File(0)),
            WithHead({"1 0064 00000001 01", "1 0064 00000010 10", "", "# a note",
                      Padded("0 0064 80000002 AA BB") + " counter=0.0/4 brake  light", "", "trailing text"}));
  const std::vector<TTemplateFrame> again = Reloaded(0);
  ASSERT_EQ(again.size(), 3u);
  EXPECT_EQ(again[2].CanId, 0x80000002u);
  EXPECT_TRUE(again[2].Rules.Counter.On);
  // The tail is everything after the padded data, the blank in front included.
  EXPECT_EQ(again[2].Tail, " counter=0.0/4 brake  light");
}

TEST_F(TemplateSave, FramesAddedToAnEmptyTableGoRightAfterLine7) {
  WriteBytes(File(0), WithHead({"", "notes", "1 0064 00000001 01"}));
  Load(0);
  // This leaves no frame line to add after, so the new ones go directly below the settings, above
  // the blank line and the notes.
  EraseTableFrames(*block, loaded, 0, 1);
  ASSERT_EQ(InsertTableFrames(*block, loaded, 0, {Added(0x20, {1}), Added(0x21, {2})}), "");
  ASSERT_EQ(Save(), "");
  EXPECT_EQ(ReadBytes(File(0)), WithHead({"1 0064 00000020 01", "1 0064 00000021 02", "", "notes"}));
}

TEST_F(TemplateSave, AFileChangedMeanwhileStillGetsEveryFrameInTheTablesOrder) {
  WriteBytes(File(0), WithHead({"1 0064 00000001 01", "1 0064 00000002 02", "1 0064 00000003 03"}));
  Load(0);
  // Another program turned frame 2's line into a note and put a frame
  // where the table had none.
  WriteBytes(File(0), WithHead({"1 0064 00000001 01", "now a note", "1 0064 00000003 03", "1 0064 00000009 09"}));
  block->Messages[2].Enabled = 0;
  ASSERT_EQ(Save(), "");
  // Frame 2 no longer has a line, so it gets a new one behind frame 1. Frame 3 is still in its
  // place and only its switch changes. The note and the other program's frame are kept.
  EXPECT_EQ(ReadBytes(File(0)), WithHead({"1 0064 00000001 01", "1 0064 00000002 02", "now a note",
                                          "0 0064 00000003 03", "1 0064 00000009 09"}));
}

TEST_F(TemplateSave, SaveAsNewTakesTheLowestFreeNumberAndBecomesTheLoadedTemplate) {
  WriteBytes(File(0), WithHead({Padded("1 0064 00000001 01") + " # first", "notes", "0 0064 00000002 02"}));
  WriteBytes(File(3), WithHead({}));
  // A check that follows links would call 1.ini missing, and saving there would write to the
  // link's target. The number must count as taken.
  fs::create_symlink("gone.ini", File(1));  // a dangling link takes its number too
  Load(0);
  block->Messages[0].Enabled = 0;
  EditTableFrame(*block, loaded, 1, Content(0x2, {0x22}, {{}, Checksum(TChecksumAlg::Xor, 0)}));

  // The line break in the title has to go, or the title would fill two lines and push every
  // setting down by one. CR and LF each become a blank, hence the two in "Copy of  engine".
  const TNewTemplate made = SaveNew("Copy of\r\nengine");
  EXPECT_EQ(made.Error, "");
  EXPECT_EQ(made.Number, 2);
  // A new template gets the head and the frames with their comments, but not the loose "notes"
  // line.
  const std::string expected = Text({"Copy of  engine", "500000", "4", "2", "219", "393", "100", "200",
                                     Padded("0 0064 00000001 01") + " # first",
                                     Padded("0 0064 00000002 22") + " checksum=0:xor"});
  EXPECT_EQ(ReadBytes(File(2)), expected);
  EXPECT_EQ(loaded.Number, 2);
  ASSERT_EQ(loaded.Rows.size(), 2u);
  EXPECT_EQ(loaded.Rows[1].Line, 9);
  EXPECT_FALSE(loaded.Rows[1].Edited);

  // From now on the table's template is the new one.
  ASSERT_EQ(InsertTableFrames(*block, loaded, 2, {Added(0x30, {})}), "");
  ASSERT_EQ(Save(), "");
  EXPECT_EQ(ReadBytes(File(2)), expected + "1 0064 00000030 --\r\n");
  // 0 to 3 are taken by now: 0 and 3 from the start, 1 by the link, 2 by the save above.
  EXPECT_EQ(SaveNew("Next").Number, 4);
}

TEST_F(TemplateSave, SaveAsNewMakesTheFolderAndStopsAtTheHighestNumber) {
  // SetUp made the folder, and the save has to make it again by itself.
  fs::remove(Folder());
  EXPECT_EQ(SaveNew("First").Number, 0);
  EXPECT_EQ(ReadBytes(File(0)), Text({"First", "500000", "4", "2", "219", "393", "100", "200"}));
  // The limit is inclusive: 1 may still be used, and only the third save finds nothing free.
  EXPECT_EQ(SaveNew("Second", 1).Number, 1);
  const TLoadedTemplate before = loaded;
  const TNewTemplate full = SaveNew("Third", 1);
  EXPECT_EQ(full.Number, -1);
  EXPECT_EQ(full.Error, "Folder " + Folder().string() + ": every template number up to 1 is taken; no template "
                                                        "was written.");
  // A failed save must leave the table tied to the template it had.
  EXPECT_EQ(loaded.Number, before.Number);
}

TEST_F(TemplateSave, AnUnwritableFolderGivesTheErrorAndLosesNothing) {
  const std::string text = WithHead({"1 0064 00000001 01", "1 0064 00000002 02"});
  WriteBytes(File(0), text);
  Load(0);
  EditTableFrame(*block, loaded, 0, Content(0x1, {0xEE}));
  ASSERT_EQ(InsertTableFrames(*block, loaded, 2, {Added(0x3, {3})}), "");
  const TLoadedTemplate before = loaded;
  // The ordinary user still has to pass through the parent folder, so others get read and execute.
  // Otherwise the error would come from there and not from the folder under test.
  fs::permissions(dir.Path(), fs::perms::owner_all | fs::perms::others_read | fs::perms::others_exec);
  // Nobody may write here, so no file can be created in or renamed into the folder.
  fs::permissions(Folder(), fs::perms::owner_read | fs::perms::owner_exec | fs::perms::others_read |
                                fs::perms::others_exec);
  {
    // The rights are dropped only within these braces, because root is not held back by
    // permissions. The checks after them run with the usual rights again.
    const TAsOrdinaryUser user;
    if (!user.Ok()) GTEST_SKIP() << "cannot drop root's access rights";
    EXPECT_EQ(Save(), "Template 0.ini: File access denied");
    const TNewTemplate made = SaveNew("New");
    EXPECT_EQ(made.Number, -1);
    EXPECT_EQ(made.Error, "Template " + File(1).string() + ": File access denied");
  }
  EXPECT_EQ(ReadBytes(File(0)), text);
  // 0.ini must be the only entry: the failed saves leave no partial or temporary file.
  EXPECT_EQ(std::distance(fs::directory_iterator(Folder()), fs::directory_iterator()), 1);
  EXPECT_EQ(loaded.Number, before.Number);
  ASSERT_EQ(loaded.Rows.size(), 3u);
  // The edit mark and the added row have to survive, since the next save decides by them which
  // lines to write.
  EXPECT_TRUE(loaded.Rows[0].Edited);
  EXPECT_EQ(loaded.Rows[2].Line, kAddedRow);
  EXPECT_EQ(block->MessageCount, 3);

  // Once the folder may be written again, the same save goes through.
  fs::permissions(Folder(), fs::perms::owner_all, fs::perm_options::add);
  ASSERT_EQ(Save(), "");
  // The save that was refused is now complete, with both the edit and the added frame.
  EXPECT_EQ(ReadBytes(File(0)), WithHead({"1 0064 00000001 EE", "1 0064 00000002 02", "1 0064 00000003 03"}));
}

TEST_F(TemplateSave, AReadOnlyTemplateIsNotReplaced) {
  const std::string text = WithHead({"1 0064 00000001 01"});
  WriteBytes(File(0), text);
  Load(0);
  block->Messages[0].Enabled = 0;
  fs::permissions(dir.Path(), fs::perms::owner_all | fs::perms::others_read | fs::perms::others_exec);
  fs::permissions(Folder(), fs::perms::all);
  // The folder may be written by everyone and only the file is read-only. Renaming a new file over
  // it would succeed, as that needs rights to the folder alone, so the save has to respect the
  // file's own permissions.
  fs::permissions(File(0), fs::perms::owner_read | fs::perms::others_read);
  {
    const TAsOrdinaryUser user;
    if (!user.Ok()) GTEST_SKIP() << "cannot drop root's access rights";
    EXPECT_EQ(Save(), "Template 0.ini: File access denied");
  }
  EXPECT_EQ(ReadBytes(File(0)), text);
}

}  // namespace
