// A template made from a CAN database: the rest-bus's frames as template
// lines, bound to their messages, the bit rate chosen and said, every
// choice in the notes; and the databases a loaded template's frames are
// bound to, with what is gone or changed said.

#include "template_from_database.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "database_binding.h"
#include "frame_signals.h"
#include "file_test_helpers.h"
#include "template_databases.h"
#include "template_file.h"
#include "test_dir.h"
#include "text_lines.h"

namespace fs = std::filesystem;

namespace {

// The trailing slash lets a test append a bare file name. PELLARIN_SOURCE_DIR has to be defined
// when this is compiled.
const std::string kFixtures = std::string(PELLARIN_SOURCE_DIR) + "/tests/database/fixtures/";

// The head is filled with blanks up to kFrameLineHead, the column where rules and comments start.
// resize would also cut a longer head, so the data bytes given must fit before that column.
std::string Line(std::string head, const std::string& tail) {
  head.resize(kFrameLineHead, ' ');
  return head + tail;
}

// Looks for a part of a note, so a test can pin the wording that matters. Neither the order of the
// notes nor additional ones are noticed.
bool HasNote(const TDatabaseTemplate& made, const std::string& part) {
  for (const std::string& note : made.Notes)
    if (note.find(part) != std::string::npos) return true;
  return false;
}

// A database folder and a templates folder beside it, as a bench keeps them.
class DatabaseTemplate : public ::testing::Test {
 protected:
  // Each test gets its own copy of the fixture, so it may rewrite or delete the database without
  // touching the one in the source tree.
  void SetUp() override {
    fs::create_directories(Templates());
    fs::create_directories(dir.Path() / "dbc");
    fs::copy_file(kFixtures + "powertrain.dbc", Database());
  }
  fs::path Templates() const { return dir.Path() / "TEMPLATES"; }
  // The blank in the name is deliberate: a binding in a frame line has to write it as %20, while
  // titles and notes show it plain.
  fs::path Database() const { return dir.Path() / "dbc" / "power train.dbc"; }
  // The templates folder goes along because the binding is written relative to it: from TEMPLATES
  // the database is ../dbc/power%20train.dbc.
  TDatabaseTemplate Make(std::optional<std::string> node = std::nullopt, std::optional<uint32_t> rate = std::nullopt) {
    return TemplateFromDatabase({Database().string(), node, rate, Templates().string()});
  }
  TTestDir dir;
};

TEST_F(DatabaseTemplate, TheFramesWithACycleTimeBecomeBoundFrameLinesWithTheirRules) {
  const TDatabaseTemplate made = Make();
  ASSERT_EQ(made.Error, "");
  const std::string bind = " database=../dbc/power%20train.dbc";
  // Eight head lines, then one line per frame: the switch, the period in hex (03E7 is 999), the
  // identifier and the data. Identifiers of extended frames have bit 31 set, so 18FEF1E5h reads
  // 98FEF1E5. EngineSpeed 3200 is 0C80h, low byte first 80 0C. BrakePressure 50 is 110010b: from
  // bit 30 its two low bits fall into byte 3 as 80 and the other four into byte 4 as 0C.
  const std::vector<std::string> expected = {
      "From power train.dbc: 6 messages",
      "500000", "4", "2", "295", "393", "120", "120",
      // Raw start values: EngineSpeed 3200 (800 rpm), CoolantTemp 60 (20 degC); the counter
      // in byte 6, CRC8 in byte 7 from the comment.
      Line("1 0009 00000100 80 0C 3C 00 00 00 00 00", " counter=6.0/4:0-14 checksum=7:crc8 message=EngineData" + bind),
      // Gear 15 in Motorola bits 3..0, OilTemp raw -80 (12 bits from bit 31: FB0h);
      // Shift_ALIV and Shift_Crc by their names, the algorithm from the comment.
      Line("1 0013 00000200 0F 00 00 FB 00 00", " counter=4.0/4 checksum=5:xor message=GearboxInfo" + bind),
      // BrakePressure raw 50 at bit 30; Brake_RollingCounter by its name.
      Line("1 0031 98FEF1E5 00 00 00 80 0C 00 00 00", " counter=7.4/4 message=BrakeStatus" + bind),
      Line("1 0063 8CF00400 00 7D 7D 00 00 00 00 00", " message=EEC1" + bind),
      Line("1 0063 00000300 00 00 0C", " message=DashRequest" + bind),
      Line("1 03E7 00000400 00 00 00 00", " message=GatewayStatus" + bind),
  };
  // The whole list is compared, so the order of the frames counts as well as their text.
  EXPECT_EQ(made.Lines, expected);
  EXPECT_EQ(made.Summary, "6 frames from the 7 messages of power train.dbc, those with a cycle time");
  EXPECT_TRUE(HasNote(made, "the template says 500000 b/s, from the default of its attribute Baudrate, 500000"));
  EXPECT_TRUE(HasNote(made, "EngineData (100h): a counter in byte 6, bits 0 to 3, counting 0 to 14: signal "
                            "EngineData_Counter, its name ends in _COUNTER"));
  EXPECT_TRUE(HasNote(made, "GearboxInfo (200h): a xor checksum in byte 5: signal Shift_Crc, its name ends in CRC"));
  EXPECT_TRUE(HasNote(made, "1 message without a cycle time left out"));
  // Only the start is looked for, which leaves the line number in the database open.
  EXPECT_TRUE(HasNote(made, "power train.dbc line "));
  // The template reads as any other, and its frames name their messages.
  const TTemplateContent content = ParseTemplateLines(made.Lines, "7.ini");
  ASSERT_EQ(content.Error, "");
  ASSERT_EQ(content.Frames.size(), 6u);
  // The relative paths in the bindings are resolved from this folder, so it must be the one the
  // template was made for.
  TTemplateDatabases databases(Templates().string());
  const TBoundMessage bound = databases.Find(content.Frames[0].Tail);
  // Has to be an ASSERT: the next check reads through the pointer.
  ASSERT_NE(bound.Message, nullptr) << bound.Problem;
  EXPECT_EQ(bound.Message->Name, "EngineData");
  // No notes means that all six frames still agree with the database they were just made from.
  EXPECT_TRUE(BindingNotes(databases, content.Frames).empty());
}

TEST_F(DatabaseTemplate, ANodeTakesItsMessagesThoseOnEventSwitchedOff) {
  // With a node given, a message on event is kept but switched off; without one, the test above
  // expects messages without a cycle time to be left out.
  const TDatabaseTemplate made = Make("Dash", 250000);
  ASSERT_EQ(made.Error, "");
  ASSERT_EQ(made.Lines.size(), 10u);
  EXPECT_EQ(made.Lines[0], "From power train.dbc, node Dash: 2 messages");
  EXPECT_EQ(made.Lines[1], "250000");
  // The 26 characters end in two blanks after 0C, which proves that the frame has three data bytes
  // and no fourth.
  EXPECT_EQ(made.Lines[8].substr(0, 26), "1 0063 00000300 00 00 0C  ");
  // The leading 0 is the switch. Although the cycle time is 0, the line still gets the period
  // 03E7.
  EXPECT_EQ(made.Lines[9].substr(0, 21), "0 03E7 00000301 00 00");
  EXPECT_TRUE(HasNote(made, "DashEvent (301h): its cycle time is 0 ms (sent on event, GenMsgSendType IfActive): "
                            "switched off"));
  // The rate asked for wins over the database's, and the note keeps the one that was passed over.
  EXPECT_TRUE(HasNote(made, "--bit-rate asks; the database says 500000 b/s"));
}

TEST_F(DatabaseTemplate, FdMessagesBecomeFdFramesWithTheirBitRateSwitchAndSignals) {
  // No templates folder is given here, unlike in Make, so there is none for the binding to be
  // relative to.
  const TDatabaseTemplate made = TemplateFromDatabase({kFixtures + "fd.dbc", std::nullopt, std::nullopt, std::nullopt});
  ASSERT_EQ(made.Error, "");
  const TTemplateContent content = ParseTemplateLines(made.Lines, "7.ini");
  ASSERT_EQ(content.Error, "");
  ASSERT_EQ(content.Frames.size(), 5u);
  // 0x600 and 0x80000600 are two different messages, one standard and one extended: bit 31 tells
  // them apart. The last row is a classic frame, which shows that one database can give both
  // kinds.
  const struct {
    uint32_t id;
    bool fd, brs;
    int length;
  } expected[] = {{0x600, true, true, 64},
                  {0x80000600, true, false, 64},
                  {0x601, true, true, 12},
                  {0x602, true, true, 16},
                  {0x603, false, false, 8}};
  // The count was asserted to be 5 above, so k stays within the expected table.
  for (std::size_t k = 0; k < content.Frames.size(); ++k) {
    SCOPED_TRACE(k);
    const TTemplateFrame& f = content.Frames[k];
    EXPECT_EQ(f.CanId, expected[k].id);
    EXPECT_EQ(f.Fd, expected[k].fd);
    EXPECT_EQ(f.Brs, expected[k].brs);
    EXPECT_EQ(f.Length, expected[k].length);
  }
  // Index 8 is the first line after the head. 3.7 V is raw 3700, 0E74h, stored low byte first as
  // 74 0E.
  EXPECT_EQ(made.Lines[8].substr(0, 30), "1 0063 FD+BRS 00000600 74 0E 0");  // Cell00 3.7 V
  EXPECT_EQ(content.Frames[0].Rules.Counter.Byte, 62);
  // A signal in the last bytes of a 64-byte frame is set there.
  TTemplateDatabases databases("/");
  // Found through the frame's tail alone: the binding is part of the text after the data bytes.
  const TBoundMessage bound = databases.Find(content.Frames[0].Tail);
  ASSERT_NE(bound.Message, nullptr) << bound.Problem;
  // SetSignal writes into the data it is given, so it works on a copy.
  TTemplateFrame frame = content.Frames[0];
  const TSignalSetting set =
      SetSignal(*bound.Message, static_cast<std::size_t>(SignalIndex(*bound.Message, "Cell29")), "4.1", frame.Data,
                frame.Length, frame.Rules);
  ASSERT_TRUE(set.Ok) << set.Error;
  // Cells take two bytes each from byte 0 on, so Cell29 lies at 2 * 29 = 58, low byte first.
  EXPECT_EQ(frame.Data[58], 0x04);  // 4100 = 1004h
  EXPECT_EQ(frame.Data[59], 0x10);
}

TEST_F(DatabaseTemplate, WhatMakesNoTemplateIsSaid) {
  WriteBytes(dir.Path() / "bad.dbc", "VERSION \"\"\nBO_ 100 M: 8 A\n SG_ S : 0|8@2+ (1,0) [0|0] \"\" B\n");
  const struct {
    std::string path;
    std::optional<std::string> node;
    std::string error;
  } cases[] = {
      {(dir.Path() / "bad.dbc").string(), std::nullopt,
       (dir.Path() / "bad.dbc").string() + " line 3: expected the signal's byte order and sign such as @1+, found "
                                           "'2'; no template was made."},
      {Database().string(), "Radio",
       Database().string() + " has no node Radio; its nodes are Engine, Gearbox, Brake, Dash, Gateway; no template "
                             "was made."},
      {kFixtures + "large_300.dbc", std::nullopt, "the 256th message to send is Msg"},
      {(dir.Path() / "none.dbc").string(), std::nullopt, (dir.Path() / "none.dbc").string() + ": No such file"},
      // No template without frames.
      {(dir.Path() / "quiet.dbc").string(), "B", "node B transmits no message; no template was made."},
      {(dir.Path() / "empty.dbc").string(), std::nullopt,
       (dir.Path() / "empty.dbc").string() + " defines no message a frame can be; no template was made."},
      {Database().string(), "Radio*",
       Database().string() + " has no message \"Radio*\" (a name, a pattern such as 'EEC*', or 0x and an "
                             "identifier); no template was made."},
  };
  WriteBytes(dir.Path() / "quiet.dbc", "VERSION \"\"\nBU_: A B\nBO_ 1 M: 1 A\n");
  WriteBytes(dir.Path() / "empty.dbc", "VERSION \"\"\nBU_: A B\nBO_ 4294967295 M: 1 A\n");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    const bool message = c.node && c.node->back() == '*';
    const TDatabaseTemplate made =
        TemplateFromDatabase({.DatabasePath = c.path,
                              .Node = message ? std::nullopt : c.node,
                              .TemplateFolder = Templates().string(),
                              .Messages = message ? std::vector<std::string>{*c.node} : std::vector<std::string>{}});
    EXPECT_NE(made.Error.find(c.error), std::string::npos) << made.Error;
    EXPECT_TRUE(made.Lines.empty());
  }
}

TEST_F(DatabaseTemplate, ADatabaseWithoutCycleTimesGivesEveryMessageSwitchedOff) {
  const TDatabaseTemplate made = TemplateFromDatabase({kFixtures + "no_cycle_times.dbc", std::nullopt, std::nullopt,
                                                       Templates().string()});
  ASSERT_EQ(made.Error, "");
  ASSERT_EQ(made.Lines.size(), 14u);
  EXPECT_EQ(made.Lines[0], "From no_cycle_times.dbc: 6 messages, bit rate not in the database: 500000 assumed");
  for (std::size_t i = 8; i < made.Lines.size(); ++i) EXPECT_EQ(made.Lines[i].substr(0, 7), "0 03E7 ") << made.Lines[i];
  EXPECT_EQ(made.Lines[12].substr(0, 15), "0 03E7 8000029A");
  EXPECT_EQ(made.Summary, "6 frames from the 6 messages of no_cycle_times.dbc, none with a cycle time: all of them, "
                          "switched off");
  EXPECT_TRUE(HasNote(made, "the database gives no message a cycle time (GenMsgCycleTime): all 6 messages switched "
                            "off, period 999"));
}

TEST_F(DatabaseTemplate, MessagesChosenByNamePatternOrIdentifierJoinANodesMessages) {
  const TDatabaseTemplate made = TemplateFromDatabase({.DatabasePath = Database().string(),
                                                       .Node = "Gearbox",
                                                       .TemplateFolder = Templates().string(),
                                                       .Messages = {"Dash*", "0x400"}});
  ASSERT_EQ(made.Error, "") << made.Error;
  ASSERT_EQ(made.Lines.size(), 12u);
  EXPECT_EQ(made.Lines[0], "From power train.dbc, node Gearbox, Dash* and 0x400: 4 messages");
  EXPECT_EQ(made.Lines[8].substr(0, 15), "1 0013 00000200");
  EXPECT_EQ(made.Lines[9].substr(0, 15), "1 0063 00000300");
  EXPECT_EQ(made.Lines[10].substr(0, 15), "0 03E7 00000301");
  EXPECT_EQ(made.Lines[11].substr(0, 15), "1 03E7 00000400");
  EXPECT_EQ(made.Summary, "4 frames from the 7 messages of power train.dbc, those of node Gearbox, Dash* and 0x400");
}

TEST_F(DatabaseTemplate, AMessageNoFrameCanBeIsLeftOutWithANoteOnItsLine) {
  const TDatabaseTemplate made = TemplateFromDatabase({kFixtures + "impossible_ids.dbc", std::nullopt, std::nullopt,
                                                       Templates().string()});
  ASSERT_EQ(made.Error, "");
  EXPECT_EQ(made.Lines[0].substr(0, 36), "From impossible_ids.dbc: 3 messages,");
  EXPECT_EQ(made.Summary, "3 frames from the 3 messages of impossible_ids.dbc, those with a cycle time");
  EXPECT_TRUE(HasNote(made, "impossible_ids.dbc line 17: message AllBitsSet cannot be used: its identifier 4294967295 "
                            "has bit 31 set for 29 bits, but bits above them too (FFFFFFFFh); it is left out, with its "
                            "signals"));
  EXPECT_TRUE(HasNote(made, "impossible_ids.dbc line 21: message BitsAbove29 cannot be used"));
}

TEST_F(DatabaseTemplate, TheBitRateIsTheDatabasesWhereItGivesOne) {
  // The statements under test follow a message with a cycle time of 10, so there is a frame to
  // make and only the bit rate differs. Each call overwrites the same rate.dbc.
  const auto withRate = [&](const std::string& statements) {
    WriteBytes(dir.Path() / "rate.dbc", "VERSION \"\"\nBU_: A\nBO_ 256 M: 1 A\n SG_ S : 0|8@1+ (1,0) [0|0] \"\" A\n"
                                        "BA_DEF_ BO_ \"GenMsgCycleTime\" INT 0 1000;\nBA_ \"GenMsgCycleTime\" BO_ 256 10;\n" +
                                            statements);
    return TemplateFromDatabase({(dir.Path() / "rate.dbc").string(), std::nullopt, std::nullopt, Templates().string()});
  };
  // A plain number is taken as b/s; 125 is too small for that and becomes 125 * 1000 = 125000.
  // Text that is no number, and 2000000, which is above classic CAN's 1 Mbit/s, fall back to
  // 500000 like a database without the attribute.
  const struct {
    std::string statements;
    std::string rate, note;
  } cases[] = {
      {"BA_DEF_ \"Baudrate\" INT 1000 1000000;\nBA_ \"Baudrate\" 250000;\n", "250000", "from its attribute Baudrate 250000"},
      {"BA_DEF_ \"BAUD_RATE\" INT 0 1000;\nBA_ \"BAUD_RATE\" 125;\n", "125000", "(taken for kbit/s)"},
      {"BA_DEF_ \"Bitrate\" STRING;\nBA_ \"Bitrate\" \"fast\";\n", "500000", "its attribute Bitrate \"fast\" is no bit rate"},
      {"BA_DEF_ \"Baudrate\" INT 0 10000000;\nBA_ \"Baudrate\" 2000000;\n", "500000", "is no classic CAN bit rate"},
      {"", "500000", "the database gives no bit rate (Baudrate); the template says 500000 b/s"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.statements);
    const TDatabaseTemplate made = withRate(c.statements);
    ASSERT_EQ(made.Error, "");
    EXPECT_EQ(made.Lines[1], c.rate);
    EXPECT_TRUE(HasNote(made, c.note)) << made.Notes.front();
    // Works because 500000 appears in this table only as the fallback. A case whose database
    // really gives 500000 would need another way to tell the two apart.
    EXPECT_EQ(made.Lines[0].find("assumed") != std::string::npos, c.rate == "500000");
  }
}

TEST_F(DatabaseTemplate, AGoneOrChangedDatabaseIsSaidAndItsFramesStillLoad) {
  const TDatabaseTemplate made = Make();
  ASSERT_EQ(made.Error, "");
  // Parsed before the database is changed, so the frames keep the old identifiers, lengths and
  // names.
  std::vector<TTemplateFrame> frames = ParseTemplateLines(made.Lines, "7.ini").Frames;
  ASSERT_EQ(frames.size(), 6u);
  // The database changes: EngineData moves to 101h, GearboxInfo grows, DashRequest goes.
  std::string text = ReadBytes(Database());
  // ASSERT_NE needs a function returning void, and on failure it leaves only this lambda, not the
  // test. The first match alone is replaced.
  const auto replace = [&](const std::string& from, const std::string& to) {
    const std::size_t at = text.find(from);
    ASSERT_NE(at, std::string::npos) << from;
    text.replace(at, from.size(), to);
  };
  // 256 is 100h and 257 is 101h. The message is still found, because the binding goes by its name.
  replace("BO_ 256 EngineData: 8", "BO_ 257 EngineData: 8");
  replace("BO_ 512 GearboxInfo: 6", "BO_ 512 GearboxInfo: 7");
  // The identifier 768 stays and only the name changes, which is enough for the message to count
  // as gone.
  replace("BO_ 768 DashRequest", "BO_ 768 DashRequests");
  WriteBytes(Database(), text);
  TTemplateDatabases databases(Templates().string());
  // Frames 2, 3 and 5 are unchanged and must not be mentioned.
  EXPECT_EQ(BindingNotes(databases, frames),
            (std::vector<std::string>{
                "Frame 0, message EngineData of ../dbc/power train.dbc: the identifier 100h is 101h in the database.",
                "Frame 1, message GearboxInfo of ../dbc/power train.dbc: the 6 data bytes are 7 there.",
                "Frame 4: ../dbc/power train.dbc holds no message DashRequest any more; it loads as bytes, without "
                "signals."}));
  EXPECT_NE(databases.Find(frames[0].Tail).Message, nullptr) << "a changed message keeps its signals";

  // Gone: one sentence for all its frames.
  fs::remove(Database());
  // This object has already read the database, so it is reset before it is asked about the deleted
  // file.
  databases.Reset(Templates().string());
  const std::vector<std::string> gone = BindingNotes(databases, frames);
  ASSERT_EQ(gone.size(), 1u);
  // rfind from position 0 tests for the start of the string. The system's reason in between is
  // left unchecked, as its wording may vary.
  EXPECT_EQ(gone[0].rfind("The database ../dbc/power train.dbc cannot be read: ", 0), 0u) << gone[0];
  EXPECT_NE(gone[0].find("; frames 0 to 5 load as bytes, without signals."), std::string::npos) << gone[0];
}

// Three or more in a row become a range, 0 to 2, while a run of two is named singly: 7 and 8. The
// last item is joined with "and", and the others with commas.
TEST(FramesText, RunsOfFramesAreNamedShort) {
  EXPECT_EQ(FramesText({3}), "frame 3");
  EXPECT_EQ(FramesText({0, 1}), "frames 0 and 1");
  EXPECT_EQ(FramesText({0, 1, 2, 5, 7, 8}), "frames 0 to 2, 5, 7 and 8");
}

}  // namespace
