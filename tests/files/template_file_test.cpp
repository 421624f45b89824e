#include <gtest/gtest.h>

#include <sys/stat.h>

#include <memory>
#include <string>
#include <vector>

#include "file_test_helpers.h"
#include "rule_makers.h"
#include "template_file.h"
#include "template_table.h"
#include "test_dir.h"
#include "text_lines.h"

namespace {

const std::vector<std::string> kHead = {"Engine bus", "500000", "4", "2", "219", "393", "100", "200"};

// Adds to a copy, so the shared head stays as it is for the other tests.
std::vector<std::string> WithFrames(const std::vector<std::string>& frameLines) {
  std::vector<std::string> lines = kHead;
  lines.insert(lines.end(), frameLines.begin(), frameLines.end());
  return lines;
}

// A template's lines as LoadTemplateFile would give them for a file found.
TTemplateContent Loaded(const std::vector<std::string>& lines) {
  // ParseTemplateLines has only lines and no file to find, so Found is set by hand before
  // LoadedTemplateOf takes the content.
  TTemplateContent c = ParseTemplateLines(lines, "0.ini");
  c.Found = true;
  return c;
}

// Gives the file line of each table row in row order, for comparing the whole mapping at once.
std::vector<int> RowLines(const TLoadedTemplate& loaded) {
  std::vector<int> lines;
  for (const TTemplateRow& row : loaded.Rows) lines.push_back(row.Line);
  return lines;
}

class TemplateFile : public ::testing::Test {
 protected:
  // gtest runs this before each test, so the folder is in place when a test writes a template.
  void SetUp() override { std::filesystem::create_directory(dir.Path() / "TEMPLATES"); }
  std::filesystem::path File(int n) const { return TemplatePath(dir.DirWithSlash(), n); }

  TTestDir dir;
  // The table that loading fills and saving takes the flags from. It is new for each test, so
  // counts and flags do not carry over.
  std::unique_ptr<TLinkBlock> block = std::make_unique<TLinkBlock>();
};

// The title is passed over and not parsed as a number. A file that ends after these eight lines is
// complete: having no frames is no error.
TEST_F(TemplateFile, SettingLinesAreReadInFileOrder) {
  const TTemplateContent c = ParseTemplateLines(kHead, "0.ini");
  EXPECT_EQ(c.Error, "");
  EXPECT_EQ(c.CanBaud, 500000);
  EXPECT_EQ(c.SampleIndex, 4);
  EXPECT_EQ(c.SjwIndex, 2);
  EXPECT_EQ(c.ClientHeight, 219);
  EXPECT_EQ(c.ClientWidth, 393);
  EXPECT_EQ(c.Top, 100);
  EXPECT_EQ(c.Left, 200);
  EXPECT_TRUE(c.Frames.empty());
}

struct TFrameCase {
  std::string line;
  // When false, the expectations below are not looked at; the line is just text without a place in
  // the table.
  bool isFrame;
  bool enabled;
  uint32_t period;
  uint32_t canId;
  std::vector<uint8_t> data;
};

// The flag is character 1, the period 3 to 6, the identifier 8 to 15, and the data begin at 17, so
// 18 characters make the shortest frame line. Only a 1 enables; 0, a blank or x do not. The data
// part ends at character 39, which is 23 characters or eight spaced bytes. Digits without blanks
// would fit eleven bytes into that space, and there the limit of eight bytes applies. Two dashes
// give a frame without data.
TEST_F(TemplateFile, FrameLinesAreReadByPosition) {
  const TFrameCase cases[] = {
      {"1 0064 000001A0 11 22 33", true, true, 100, 0x1A0, {0x11, 0x22, 0x33}},
      {"1 0064 000001A0 1", false, false, 0, 0, {}},           // 17 characters: no frame
      {"1 0064 000001A0 12", true, true, 100, 0x1A0, {0x12}},  // 18: a frame
      {"1 FFFF 80000123 11 22 33 44 55 66 77 88 99 AA",          // only 39 characters count
       true, true, 65535, 0x80000123, {0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77, 0x88}},
      {"1 0064 000001A0 112233445566778899AABB", true, true, 100, 0x1A0,
       {0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77, 0x88}},
      {"1 0064 000001A0 1 22 3", true, true, 100, 0x1A0, {0x12, 0x23}},
      {"0 0064 000001A0 01", true, false, 100, 0x1A0, {0x01}},
      {"  0064 000001A0 01", true, false, 100, 0x1A0, {0x01}},
      {"x 0064 000001A0 01", true, false, 100, 0x1A0, {0x01}},
      {"1 00ff 0000abcd ab", true, true, 255, 0xABCD, {0xAB}},  // lower-case hex
      {"1 0064 00000800 --", true, true, 100, 0x800, {}},
  };
  for (const TFrameCase& c : cases) {
    SCOPED_TRACE('"' + c.line + '"');
    const TTemplateContent content = ParseTemplateLines(WithFrames({c.line}), "0.ini");
    // A line that is no frame raises no error either; the frame list just stays empty.
    EXPECT_EQ(content.Error, "");
    ASSERT_EQ(content.Frames.size(), c.isFrame ? 1u : 0u);
    if (!c.isFrame) continue;
    const TTemplateFrame& f = content.Frames[0];
    EXPECT_EQ(f.Enabled, c.enabled);
    EXPECT_EQ(f.Period, c.period);
    EXPECT_EQ(f.CanId, c.canId);
    // Length says how many of the bytes count, so the rest of the array is not compared.
    EXPECT_EQ(std::vector<uint8_t>(f.Data, f.Data + f.Length), c.data);
    EXPECT_EQ(f.Line, 8);
  }
}

TEST_F(TemplateFile, FramesBetweenOtherLinesAreConsecutiveAndKeepTheirLines) {
  const TTemplateContent c = ParseTemplateLines(
      WithFrames({"1 0064 00000001 01", "", "0 0064 00000002 02", "a comment", "", "1 0064 00000003 03"}), "0.ini");
  ASSERT_EQ(c.Frames.size(), 3u);
  EXPECT_EQ(c.Frames[1].CanId, 2u);
  EXPECT_EQ(c.Frames[0].Line, 8);
  EXPECT_EQ(c.Frames[1].Line, 10);
  EXPECT_EQ(c.Frames[2].Line, 13);
}

TEST_F(TemplateFile, ABadSettingLineStopsThereWithTheEarlierValuesKept) {
  std::vector<std::string> lines = WithFrames({"1 0064 00000001 01"});
  // Index 3 belongs to SjwIndex, so the two numbers before it are kept, and what follows, frames
  // included, is not read.
  lines[3] = "abc";
  const TTemplateContent c = ParseTemplateLines(lines, "0.ini");
  EXPECT_EQ(c.Error, "'abc' is not a valid integer value.");
  EXPECT_EQ(c.CanBaud, 500000);
  EXPECT_EQ(c.SampleIndex, 4);
  EXPECT_FALSE(c.SjwIndex.has_value());
  EXPECT_FALSE(c.Left.has_value());
  EXPECT_TRUE(c.Frames.empty());
}

// The number in the message is the index of the first missing line. Without any lines it is still
// 1, since the title at index 0 is not asked for.
TEST_F(TemplateFile, AShortFileGivesTheIndexErrorOfTheFirstMissingLine) {
  const std::pair<std::size_t, std::string> cases[] = {
      {0, "List index out of bounds (1)"},
      {1, "List index out of bounds (1)"},
      {3, "List index out of bounds (3)"},
      {7, "List index out of bounds (7)"},
  };
  for (const auto& [count, error] : cases) {
    // Iterator arithmetic takes a signed offset, and count is unsigned.
    const std::vector<std::string> lines(kHead.begin(), kHead.begin() + static_cast<long>(count));
    const TTemplateContent c = ParseTemplateLines(lines, "0.ini");
    EXPECT_EQ(c.Error, error) << count << " lines";
    // A value exists once its line does: CanBaud at index 1 needs two lines, Top at index 6 needs
    // seven.
    EXPECT_EQ(c.CanBaud.has_value(), count > 1);
    EXPECT_EQ(c.Top.has_value(), count > 6);
    EXPECT_FALSE(c.Left.has_value());
  }
}

// One bad frame line also refuses the good ones on both sides of it, so the table is filled wholly
// or not at all. The number in the message counts from 0 as Line does: eight head lines, a frame
// at 8, a blank line at 9 and the bad one at 10. A blank inside a field counts as a character that
// is not hexadecimal.
TEST_F(TemplateFile, ANonHexPeriodOrIdentifierRefusesTheWholeTable) {
  const std::pair<std::string, std::string> cases[] = {
      {"1 10 0 000001A0 11", "Template 3.ini, line 10: the period \"10 0\" is not a hexadecimal number; "
                             "no frames were loaded."},
      {"1 0064 0000G1A0 11", "Template 3.ini, line 10: the identifier \"0000G1A0\" is not a hexadecimal "
                             "number; no frames were loaded."},
      {"1 0064 000001A  11", "Template 3.ini, line 10: the identifier \"000001A \" is not a hexadecimal "
                             "number; no frames were loaded."},
  };
  for (const auto& [bad, error] : cases) {
    const TTemplateContent c =
        ParseTemplateLines(WithFrames({"1 0064 00000001 01", "", bad, "1 0064 00000003 03"}), "3.ini");
    EXPECT_EQ(c.Error, error);
    EXPECT_TRUE(c.Frames.empty());
    EXPECT_EQ(c.Left, 200);  // the settings lines still apply
  }
}

// The reader's reason is set between the file and line in front and the note that no frames were
// loaded. The first two faults lie behind the 39th character and need the padded head; the third
// line is left short so that its rule lands among the data.
TEST_F(TemplateFile, ARuleThatDoesNotReadOrFitRefusesTheWholeTable) {
  // The fields and two data bytes take 21 characters, and 18 blanks bring them to exactly 39.
  const std::string head2 = std::string("1 000A 00000100 00 00").append(18, ' ');
  const std::pair<std::string, std::string> cases[] = {
      {head2 + " counter=2.0/4", "Template 5.ini, line 10: the counter's byte 2 lies beyond the frame's 2 data "
                                 "bytes; no frames were loaded."},
      {head2 + " note checksum=0:crc16", "Template 5.ini, line 10: the rule \"checksum=0:crc16\": the algorithm "
                                         "\"crc16\" is not one of xor, sum, crc8, crc8h2f, crc16ccitt, crc32p4; no frames were loaded."},
      {"1 000A 00000100 00 counter=0.0/4", "Template 5.ini, line 10: the rule \"counter=0.0/4\" begins before the "
                                           "40th character, where the data bytes are read; rules go after it; no "
                                           "frames were loaded."},
  };
  for (const auto& [bad, error] : cases) {
    const TTemplateContent c =
        ParseTemplateLines(WithFrames({"1 0064 00000001 01", "", bad, "1 0064 00000003 03"}), "5.ini");
    EXPECT_EQ(c.Error, error);
    EXPECT_TRUE(c.Frames.empty());
  }
}

// Rules and tail go different ways: the parsed rules enter the slot with the frame, while the row
// keeps the original words and the comment behind them.
TEST_F(TemplateFile, TheTableTakesEachFramesRulesAndTheRowsTheirTails) {
  const std::vector<std::string> lines =
      WithFrames({"1 000A 00000100 00 00 11 22 33 44 55 66  counter=1.0/4:0-14 checksum=0:crc8h2f@1234 # ecu",
                  "1 0064 00000200 01"});
  TTemplateContent c = ParseTemplateLines(lines, "0.ini");
  ASSERT_EQ(c.Error, "");
  FillMessageTable(*block, c.Frames);
  const TFrameRules rules{Counter(1, 0, 4, 0, 14), Checksum(TChecksumAlg::Crc8H2F, 0, 0x1234)};
  // FrameOf turns the slot back into a frame, so this checks that the rules survive being stored
  // in the table.
  EXPECT_EQ(FrameOf(block->Messages[0]).Rules, rules);
  EXPECT_FALSE(FrameOf(block->Messages[1]).Rules.Any());
  c.Found = true;
  const TLoadedTemplate loaded = LoadedTemplateOf(0, c);
  ASSERT_EQ(loaded.Rows.size(), 2u);
  EXPECT_EQ(loaded.Rows[0].Tail, "  counter=1.0/4:0-14 checksum=0:crc8h2f@1234 # ecu");
  EXPECT_EQ(loaded.Rows[1].Tail, "");
  EXPECT_EQ(loaded.Rows[1].Line, 9);
}

// Exactly 255 frames pass. One more refuses them all instead of dropping the last, so the table
// does not end up with part of a template.
TEST_F(TemplateFile, MoreFramesThanTheTableHoldsAreRefused) {
  const std::vector<std::string> full(kMaxFrames, "1 0064 000001A0 11");
  EXPECT_EQ(ParseTemplateLines(WithFrames(full), "4.ini").Frames.size(), kMaxFrames);

  std::vector<std::string> over = full;
  over.push_back("1 0064 000001A0 22");
  const TTemplateContent c = ParseTemplateLines(WithFrames(over), "4.ini");
  EXPECT_EQ(c.Error, "Template 4.ini: 256 frame lines, more than the 255 a message table holds; "
                     "no frames were loaded.");
  EXPECT_TRUE(c.Frames.empty());
}

// Filling changes what a slot sends but not its history: SentCount and LastSent are set beforehand
// and must come through.
TEST_F(TemplateFile, TheTableTakesTheFramesAndLeavesTheCounters) {
  block->Messages[0].SentCount = 42;
  block->Messages[0].LastSent = 7;
  const TTemplateContent c =
      ParseTemplateLines(WithFrames({"1 0064 80000123 11 22 33", "0 FFFF 00000800 44"}), "0.ini");
  FillMessageTable(*block, c.Frames);
  ASSERT_EQ(block->MessageCount, 2);
  const TMessageSlot& s = block->Messages[0];
  EXPECT_EQ(s.Enabled, 1);
  EXPECT_EQ(s.CanId, 0x80000123u);
  EXPECT_EQ(s.Period, 100u);
  EXPECT_EQ(s.Length, 3);
  EXPECT_EQ(s.Dlc, 3);
  EXPECT_EQ(s.Data[2], 0x33);
  EXPECT_EQ(s.Data[3], 0);
  EXPECT_EQ(s.SentCount, 42u);
  EXPECT_EQ(s.LastSent, 7u);
  EXPECT_EQ(block->Messages[1].Enabled, 0);

  // An empty list sets the count to zero; a refused template, whose frame list is empty, clears
  // the table in the same way.
  FillMessageTable(*block, {});
  EXPECT_EQ(block->MessageCount, 0);
}

TEST_F(TemplateFile, UpdatingRewritesTheSettingsAndPutsEachFlagOnItsLine) {
  std::vector<std::string> lines =
      WithFrames({"1 0064 00000001 01", "", "0 0064 00000002 02", "short", "1 0064 00000003 03"});
  const TTemplateContent c = Loaded(lines);
  std::vector<TTemplateFrame> table = c.Frames;
  table[0].Enabled = false;
  table[1].Enabled = true;
  const TTemplateSettings values{250000, 1, 0, 238, 393, -5, 12};
  // Filled by the update with the line of each row; no line has moved here, so the numbers equal
  // those from loading.
  std::vector<int> rowLines;
  ASSERT_EQ(UpdateTemplateLines(lines, values, LoadedTemplateOf(0, c), table, rowLines), "");
  const std::vector<std::string> expected = {
      "Engine bus", "250000", "1", "0", "238", "393", "-5", "12",
      "0 0064 00000001 01", "", "1 0064 00000002 02", "short", "1 0064 00000003 03"};
  EXPECT_EQ(lines, expected);  // line 11 is no frame line and keeps its text
  EXPECT_EQ(rowLines, (std::vector<int>{8, 10, 12}));

  // Five lines lack index 5. Indexes 1 to 4 could have been written, yet the text must stay as it
  // was, so the missing line has to be noticed before the first change is made.
  std::vector<std::string> shortFile(kHead.begin(), kHead.begin() + 5);
  const std::vector<std::string> shortBefore = shortFile;
  EXPECT_EQ(UpdateTemplateLines(shortFile, values, {}, {}, rowLines), "List index out of bounds (5)");
  EXPECT_EQ(shortFile, shortBefore);
}

// A negative number is treated like a missing file: no error, and no template number that a later
// save could write to.
TEST_F(TemplateFile, NoFileForTheNumberLoadsNothing) {
  for (int n : {-1, 0, 7}) {
    const TTemplateContent c = LoadTemplateFile(dir.DirWithSlash(), n);
    EXPECT_FALSE(c.Found);
    EXPECT_EQ(c.Error, "");
    EXPECT_EQ(LoadedTemplateOf(n, c).Number, -1);
  }
}

TEST_F(TemplateFile, ARoundTripPutsFlagsBackAndEndsEveryLineWithCrLf) {
  // Mixed line ends, an 8-bit title, blank lines between frames.
  WriteBytes(File(1),
             "Motor \xC2\xE0\xE7\r\n500000\n4\r2\r\n219\n393\n100\n200\n"
             "1 0064 00000001 01\n\n0 0064 00000002 02\r\n   \n1 0064 00000003 03");
  const TTemplateContent c = LoadTemplateFile(dir.DirWithSlash(), 1);
  ASSERT_EQ(c.Error, "");
  ASSERT_EQ(c.Frames.size(), 3u);
  FillMessageTable(*block, c.Frames);
  TLoadedTemplate loaded = LoadedTemplateOf(1, c);
  EXPECT_EQ(loaded.Number, 1);
  EXPECT_EQ(RowLines(loaded), (std::vector<int>{8, 10, 12}));

  // The flags are changed in the table and not in the parsed content, since saving takes them from
  // the block.
  block->Messages[0].Enabled = 0;
  block->Messages[1].Enabled = 1;
  const TTemplateSettings values{125000, 2, 3, 200, 393, 40, 50};
  ASSERT_EQ(SaveTemplateFile(dir.DirWithSlash(), loaded, values, *block), "");
  // The title's bytes above 0x7F pass through without conversion, the line of three blanks keeps
  // them, and the last line gains the end it lacked.
  EXPECT_EQ(ReadBytes(File(1)),
            "Motor \xC2\xE0\xE7\r\n125000\r\n2\r\n3\r\n200\r\n393\r\n40\r\n50\r\n"
            "0 0064 00000001 01\r\n\r\n1 0064 00000002 02\r\n   \r\n1 0064 00000003 03\r\n");

  // Loading again shows that the written file is itself a readable template with the new flags.
  const TTemplateContent again = LoadTemplateFile(dir.DirWithSlash(), 1);
  ASSERT_EQ(again.Frames.size(), 3u);
  EXPECT_FALSE(again.Frames[0].Enabled);
  EXPECT_TRUE(again.Frames[1].Enabled);
  EXPECT_TRUE(again.Frames[2].Enabled);
}

// FD frames load with their kind and all their bytes, save with only their
// flags changed, and a data length CAN FD has no room for is refused with
// the file and line (never padded).
TEST_F(TemplateFile, FdFramesLoadAndSaveWithTheirKindAndLengths) {
  // Twelve bytes is a length that CAN FD has and classic CAN does not. They are numbered by
  // position, so byte 11 holds 0x0B.
  const std::string twelve = " 00 01 02 03 04 05 06 07 08 09 0A 0B";
  WriteBytes(File(2), "FD bus\r\n500000\r\n4\r\n2\r\n219\r\n393\r\n100\r\n200\r\n"
                      "1 0064 00000001 01\r\n"
                      "1 000A FD+BRS 000001A0" + twelve + "  counter=11.0/4 # brake\r\n"
                      "0 0014 fd 80012345 --\r\n");
  const TTemplateContent c = LoadTemplateFile(dir.DirWithSlash(), 2);
  ASSERT_EQ(c.Error, "");
  ASSERT_EQ(c.Frames.size(), 3u);
  EXPECT_FALSE(c.Frames[0].Fd);
  EXPECT_TRUE(c.Frames[1].Fd && c.Frames[1].Brs);
  EXPECT_EQ(c.Frames[1].Length, 12);
  // Byte 11 is the last of the twelve, so this rule fits only if the length comes from the FD data
  // and is not held at eight. MAX 15 follows from the 4 bits.
  EXPECT_EQ(c.Frames[1].Rules.Counter, (Counter(11, 0, 4, 0, 15)));
  EXPECT_TRUE(c.Frames[2].Fd && !c.Frames[2].Brs);
  EXPECT_EQ(c.Frames[2].Length, 0);
  FillMessageTable(*block, c.Frames);
  // The slot keeps both properties in one Kind value, so they are compared as combined bits.
  EXPECT_EQ(block->Messages[1].Kind.load(), kSlotFd | kSlotBrs);
  EXPECT_EQ(block->Messages[1].Length.load(), 12);
  EXPECT_EQ(block->Messages[1].Data[11].load(), 0x0B);
  TLoadedTemplate loaded = LoadedTemplateOf(2, c);
  block->Messages[1].Enabled = 0;
  block->Messages[2].Enabled = 1;
  const TTemplateSettings values{500000, 4, 2, 219, 393, 100, 200};
  ASSERT_EQ(SaveTemplateFile(dir.DirWithSlash(), loaded, values, *block), "");
  // The lower-case fd and the two dashes come back as they were: saving edits the flag and does
  // not build the frame line anew.
  EXPECT_EQ(ReadBytes(File(2)), "FD bus\r\n500000\r\n4\r\n2\r\n219\r\n393\r\n100\r\n200\r\n"
                                "1 0064 00000001 01\r\n"
                                "0 000A FD+BRS 000001A0" + twelve + "  counter=11.0/4 # brake\r\n"
                                "1 0014 fd 80012345 --\r\n");

  // Ten bytes fall between the lengths 8 and 12, so both are named. In the second line the 16-bit
  // checksum at byte 7 would also need byte 8, while the frame has bytes 0 to 7.
  const std::pair<std::string, std::string> refused[] = {
      {"1 0064 FD 000001A0 00 01 02 03 04 05 06 07 08 09",
       "Template 3.ini, line 9: the FD frame's 10 data bytes are no length a CAN FD frame can have (0 to 8, 12, 16, "
       "20, 24, 32, 48 or 64); the nearest are 8 and 12; no frames were loaded."},
      {"1 0064 FD 000001A0 00 01 02 03 04 05 06 07  checksum=7:crc16ccitt",
       "Template 3.ini, line 9: the checksum's bytes 7 to 8 lie beyond the frame's 8 data bytes; no frames were "
       "loaded."},
  };
  for (const auto& [bad, error] : refused) {
    const TTemplateContent r = ParseTemplateLines(WithFrames({"1 0064 00000001 01", bad}), "3.ini");
    EXPECT_EQ(r.Error, error);
    EXPECT_TRUE(r.Frames.empty());
  }
}

// The record made by LoadedTemplateOf decides which file is written. For a refused template saving
// returns success and leaves the file alone, so the empty return does not by itself mean that
// something was stored.
TEST_F(TemplateFile, OnlyTheTemplateThatLoadedCleanlyIsWritten) {
  const std::string good = "One\r\n500000\r\n4\r\n2\r\n200\r\n393\r\n0\r\n0\r\n1 0064 00000001 01\r\n";
  const std::string other = "Two\r\n250000\r\n1\r\n1\r\n200\r\n393\r\n0\r\n0\r\n0 0064 00000009 09\r\n";
  const std::string badHex = "Three\r\n250000\r\n1\r\n1\r\n200\r\n393\r\n0\r\n0\r\n0 10 0 00000009 09\r\n";
  WriteBytes(File(1), good);
  WriteBytes(File(2), other);
  WriteBytes(File(3), badHex);
  // These differ from the settings in the three files, so a write to the wrong one would show.
  const TTemplateSettings values{1000000, 0, 0, 200, 393, 1, 1};

  // The frames of 1.ini are in the table; whatever the list shows at close,
  // 2.ini never gets its flags or settings.
  const TTemplateContent one = LoadTemplateFile(dir.DirWithSlash(), 1);
  FillMessageTable(*block, one.Frames);
  block->Messages[0].Enabled = 0;
  TLoadedTemplate loadedOne = LoadedTemplateOf(1, one);
  ASSERT_EQ(SaveTemplateFile(dir.DirWithSlash(), loadedOne, values, *block), "");
  EXPECT_EQ(ReadBytes(File(2)), other);
  // Thirteen characters are the title with its CR LF, which is five, the seven digits of the new
  // bit rate and one CR.
  EXPECT_EQ(ReadBytes(File(1)).substr(0, 13), "One\r\n1000000\r");

  // A template whose frames were refused is not written back either.
  const TTemplateContent three = LoadTemplateFile(dir.DirWithSlash(), 3);
  EXPECT_NE(three.Error, "");
  // The refused template has an empty frame list, so this takes the frame of template 1 out of the
  // table before the save is tried.
  FillMessageTable(*block, three.Frames);
  TLoadedTemplate loadedThree = LoadedTemplateOf(3, three);
  ASSERT_EQ(SaveTemplateFile(dir.DirWithSlash(), loadedThree, values, *block), "");
  EXPECT_EQ(ReadBytes(File(3)), badHex);
}

// Saving reads the file again and does not rely on the lines seen at loading. With two lines left,
// index 2 is the first one missing, and the short file has to stay as it is.
TEST_F(TemplateFile, SavingIntoAFileCutShortMeanwhileWritesNothing) {
  WriteBytes(File(0), "T\r\n500000\r\n4\r\n2\r\n200\r\n393\r\n0\r\n0\r\n");
  const TTemplateContent c = LoadTemplateFile(dir.DirWithSlash(), 0);
  ASSERT_EQ(c.Error, "");
  WriteBytes(File(0), "T\r\n500000\r\n");
  TLoadedTemplate loaded = LoadedTemplateOf(0, c);
  EXPECT_EQ(SaveTemplateFile(dir.DirWithSlash(), loaded, TTemplateSettings{}, *block),
            "List index out of bounds (2)");
  EXPECT_EQ(ReadBytes(File(0)), "T\r\n500000\r\n");
}

TEST_F(TemplateFile, AnUnreadableTemplateIsReportedByName) {
  WriteBytes(File(2), "T\r\n500000\r\n4\r\n2\r\n200\r\n393\r\n0\r\n0\r\n");
  chmod(File(2).c_str(), 0);
  // Open to the ordinary user down to the file, whatever the umask made them.
  chmod(dir.Path().c_str(), 0755);
  chmod(File(2).parent_path().c_str(), 0755);
  TAsOrdinaryUser user;
  if (!user.Ok()) GTEST_SKIP() << "cannot drop root's access rights";
  const TTemplateContent c = LoadTemplateFile(dir.DirWithSlash(), 2);
  EXPECT_TRUE(c.Found);
  EXPECT_EQ(c.Error, "Template 2.ini: File access denied");
  EXPECT_EQ(LoadedTemplateOf(2, c).Number, -1);
}

}  // namespace
