// What the readers quote of their input reaches standard error escaped and
// cut short: a recording, a database, a template or a control line handed
// over by someone else cannot set the operator's terminal title or colours,
// nor fill the screen.

#include "command_line_fixture.h"

namespace {

// Sets the terminal's title, turns its text red, and returns the cursor.
const std::string kEscapes = "\x1B]0;PWNED\x07\x1B[31m\rRED";
const std::string kEscaped = "\\x1B]0;PWNED\\x07\\x1B[31m\\x0DRED";
// Templates end their lines at a CR too, and DBC texts keep it as a LF.
const std::string kNoCr = "\x1B]0;PWNED\x07\x1B[31mRED";
const std::string kNoCrEscaped = "\\x1B]0;PWNED\\x07\\x1B[31mRED";

class Quoting : public CommandLine {
 protected:
  // The program's refusal of one file, in one line that holds message.
  static void ExpectQuoted(const std::vector<std::string>& argv, const std::string& message) {
    TChild child(Options(argv));
    ExpectOneLineRefusal(child, message);
  }
  fs::path File(const std::string& name, const std::string& bytes) const {
    WriteBytes(dir.Path() / name, bytes);
    return dir.Path() / name;
  }
};

const std::string kAscHead = "date Thu Dec 17 06:00:19.000 am 2026\r\nbase hex  timestamps absolute\r\n";
const std::string kTemplateHead = "Bench partners\r\n500000\r\n4\r\n2\r\n238\r\n393\r\n100\r\n100\r\n";
const std::string kLong(10000, '7');

TEST_F(Quoting, ARecordingsOrADatabasesRefusedLineIsQuotedEscapedAndCut) {
  const struct {
    std::string name, bytes, message;
  } cases[] = {
      {"candump.log", "(1.0) can0 123#11\n(1.1) can0 12" + kEscapes + "#11\n",
       "line 2: the identifier \"12" + kEscaped + "\" is not 3 hexadecimal digits"},
      {"data.log", "(1.0) can0 123#1" + kEscapes + "\n", "line 1: the data \"1" + kEscaped + "\" is not pairs"},
      {"long.log", "(1.0) can0 123#" + kLong + "\n", "line 1: the data \"" + kLong.substr(0, kQuotedMost) + "...\" holds more than 8 bytes"},
      {"drive.asc", kAscHead + "   0.010000 1  123             Rx   d 2 11 2" + kEscapes + "\r\n",
       "line 3: \"0.010000 1  123             Rx   d 2 11 2\\x1B]0;PWNED\\x07\\x1B[31m\\x0DRED\": the data byte \"2" + kEscaped +
           "\" is not a hexadecimal byte"},
      {"header.asc", kAscHead + "begin " + kLong + "\r\n",
       "line 3: \"begin " + kLong.substr(0, kQuotedMost - 6) + "...\" is neither a header line"},
      {"names.dbc", "VERSION \"\"\nBU_: A\nBO_ 1 Engine" + kEscapes + ": 8 A\n",
       "names.dbc line 3: expected ':' after the message's name, found '\\x1B'"},
      {"numbers.dbc", "VERSION \"\"\nBU_: A\nBO_ 1 Engine: x" + kLong + " A\n",
       "numbers.dbc line 3: expected the message's length in bytes, 0 to 64, found 'x" + kLong.substr(0, 31) + "...'"},
      {"texts.dbc", "VERSION \"" + kEscapes + "\"\nBU_: A\nBO_ 1 Engine: 8 A\n SG_ S : 0|8@1+ (1,0) [0|0] \"\" A\n"
                    "BA_DEF_ BO_ \"GenMsgCycleTime\" INT 0 1000;\nBA_ \"GenMsgCycleTime\" BO_ 1 \"" + kEscapes + "\";\n",
       "texts.dbc line 7: the attribute \"GenMsgCycleTime\" of message Engine is the text "
           "\"\\x1B]0;PWNED\\x07\\x1B[31m\\x0ARED\" where a number belongs"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path file = File(c.name, c.bytes);
    if (c.name != "texts.dbc") {
      ExpectQuoted({kProgram, "--template-from", file.string()}, c.message);
      continue;
    }
    // A note rather than a refusal: the template is made.
    TChild child(Options({kProgram, "--template-from", file.string()}));
    EXPECT_EQ(child.Wait(kEnd), 0) << child.Stderr();
    EXPECT_TRUE(Contains(child.Stderr(), c.message)) << child.Stderr();
    EXPECT_TRUE(SafeForATerminal(child.Stderr())) << child.Stderr();
  }
}

// A recording that reads names its bus in the notes and in the title.
TEST_F(Quoting, TheBusARecordingNamesIsEscapedInTheNotesAndTheTemplatesTitle) {
  const fs::path file = File("bus.log", "(1.0) can" + kNoCr + " 123#11\n(1.1) vcan1 124#22\n");
  TChild child(Options({kProgram, "--template-from", file.string()}));
  ASSERT_EQ(child.Wait(kEnd), 0) << child.Stderr();
  EXPECT_TRUE(Contains(child.Stderr(), kName + ": 1 frame from 1 CAN frame of can" + kNoCrEscaped + "\n")) << child.Stderr();
  EXPECT_TRUE(Contains(child.Stderr(), "note: left out: 1 frame of other buses than can" + kNoCrEscaped + "\n"));
  EXPECT_TRUE(SafeForATerminal(child.Stderr())) << child.Stderr();
  std::string lines = child.Stdout();  // a template's lines end in CR LF
  lines.erase(std::remove(lines.begin(), lines.end(), '\r'), lines.end());
  EXPECT_TRUE(SafeForATerminal(lines)) << lines;
  EXPECT_TRUE(Contains(child.Stdout(), "From bus.log (can" + kNoCrEscaped + "), 1 identifier")) << child.Stdout();
}

TEST_F(Quoting, ATemplatesRefusedLineIsQuotedEscapedAndCut) {
  const struct {
    std::string lines, message;
  } cases[] = {
      {"Title\r\n5000" + kNoCr + "\r\n4\r\n2\r\n238\r\n393\r\n100\r\n100\r\n",
       ", line 1: '5000" + kNoCrEscaped + "' is not a valid integer value."},
      {kTemplateHead + "1 0064 0000" + kNoCr + " 11 22\r\n",
       ", line 8: the identifier \"0000\\x1B]0;\" is not a hexadecimal number; no frames were loaded."},
      {kTemplateHead + "1 0064 FD 000001A0 11 2" + kNoCr + "\r\n",
       ", line 8: the data byte \"2" + kNoCrEscaped + "\" is not two hexadecimal digits"},
      {kTemplateHead + "1 0064 00000100 11 22                  checksum=0:" + kLong + "\r\n",
       ", line 8: the rule \"checksum=0:" + kLong.substr(0, kQuotedMost - 11) + "...\": the algorithm \"" +
           kLong.substr(0, kQuotedMost) + "...\" is not one of"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.message);
    WriteBytes(TemplateFile(), c.lines);
    ExpectQuoted(RunCommand({"--port", Port(), "--template", TemplateFile().string()}),
                 kName + ": Template " + TemplateFile().string() + c.message);
  }
}

TEST_F(Quoting, AControlLinesWordIsQuotedEscapedAndTheRunGoesOn) {
  StartEmulator();
  int control = -1;
  const std::unique_ptr<TChild> child = StartControlled(Options(Args({"--control", "-"})), control);
  ASSERT_TRUE(child);
  WaitForCanFrames(3);
  ASSERT_TRUE(WriteAll(control, "data 0 1" + kEscapes + "\nsignal Radio" + kEscapes + " Volume 3\n" + kEscapes +
                                    " 0\nperiod 0 " + kLong.substr(0, 200) + "\nstop\n"));
  ::close(control);
  ASSERT_EQ(child->Wait(kEnd), 0) << child->Stderr();
  const std::string err = child->Stderr();
  for (const std::string& message : {
           kName + ": control line 1: the data byte \"1" + kEscaped + "\" is not two hexadecimal digits; nothing changed\n",
           kName + ": control line 2: no frame of the template is message Radio" + kEscaped + "; nothing changed\n",
           kName + ": control line 3: \"\\x1B]0;PWNED\\x07\\x1B[31m\\x0DRED\" is not a command",
           kName + ": control line 4: the period \"" + kLong.substr(0, kQuotedMost) + "...\" is not a number of"})
    EXPECT_TRUE(Contains(err, message)) << err;
  EXPECT_TRUE(SafeForATerminal(err)) << err;
}

}  // namespace
