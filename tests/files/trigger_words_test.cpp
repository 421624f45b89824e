// The trigger words of a frame line: each form read and written back in
// its shortest form, what does not read refused saying why, a tail's
// trigger words rewritten with its other words kept; and the ON mark of
// the lines of triggered frames, which readers without triggers refuse.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "frame_line.h"
#include "frame_makers.h"
#include "hex_parse.h"
#include "trigger_words.h"

namespace {

TEST(TriggerWords, EachFormReadsAndIsWrittenBackInItsShortestForm) {
  const struct {
    std::string tail;
    std::string written;
  } cases[] = {
      {"on=7df", "on=7DF"},
      {"on=000007DF/7F0", "on=7DF/7F0"},
      {"on=7DF#02.01.**", "on=7DF#0201**"},
      {"on=98DAF110#r delay=20", "on=98DAF110#R delay=20"},
      {"on=EngineData.EngineSpeed>=3000.5", "on=EngineData.EngineSpeed>=3000.5"},
      {"on=GearboxInfo.Gear==D", "on=GearboxInfo.Gear=D"},
      {"on=Dash.Light!=Not%20available", "on=Dash.Light!=Not%20available"},
      {"absent=123:500", "absent=123:500"},
      {"follow=200:0-3@4 follow=EngineData.EngineSpeed@Mirror follow=EngineData:2", "follow=200:0-3@4 "
                                                                                    "follow=EngineData.EngineSpeed@Mirror "
                                                                                    "follow=EngineData:2"},
      {"follow=200:5-5 on=7DF delay=0", "on=7DF delay=0 follow=200:5"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.tail);
    TTriggerWords words;
    ASSERT_EQ(ReadTriggerWords(c.tail, words), "");
    EXPECT_EQ(TriggerWordsText(words), c.written);
    TTriggerWords again;
    ASSERT_EQ(ReadTriggerWords(c.written, again), "");
    EXPECT_EQ(again, words);
  }
}

TEST(TriggerWords, WhatReadsAsWhat) {
  TTriggerWords words;
  ASSERT_EQ(ReadTriggerWords("on=80012345/1FFFFF00#11**FF delay=65535", words), "");
  const TTriggerSpec& t = words.Trigger;
  EXPECT_EQ(t.Form, TTriggerForm::Frame);
  EXPECT_EQ(t.Id, 0x80012345u);
  EXPECT_EQ(t.Mask, 0x1FFFFF00u);
  EXPECT_EQ(t.Pattern, (std::vector<std::optional<uint8_t>>{0x11, std::nullopt, 0xFF}));
  EXPECT_EQ(words.Delay, 65535);
  ASSERT_EQ(ReadTriggerWords("on=M.S<-1.5e2", words), "");
  EXPECT_EQ(words.Trigger.Op, TCompare::Lt);
  EXPECT_EQ(words.Trigger.Value, "-1.5e2");
  ASSERT_EQ(ReadTriggerWords("follow=EngineData:1-2", words), "");
  EXPECT_FALSE(words.Follows[0].Id);  // a name, not hexadecimal digits
  EXPECT_EQ(words.Follows[0].Message, "EngineData");
}

TEST(TriggerWords, WhatDoesNotReadIsRefusedSayingWhy) {
  const struct {
    std::string tail;
    std::string says;
  } cases[] = {
      {"on=", "the trigger is empty"},
      {"on=7DG", "the identifier \"7DG\" is not 1 to 8 hexadecimal digits"},
      {"on=123456789", "is not 1 to 8 hexadecimal digits"},
      {"on=7DF/", "the mask \"\" is not"},
      {"on=7DF#", "no data pattern after #"},
      {"on=7DF#0X", "\"0X\" in the data pattern is neither two hexadecimal digits nor **"},
      {"on=7DF#012", "\"2\" in the data pattern"},
      {"on=7DF#" + std::string(130, '0'), "at most 64 bytes"},
      {"on=7DF:5", "is not of the form ID[/MASK][#PATTERN]"},
      {"on=Engine.Speed", "is not of the form MESSAGE.SIGNAL>=VALUE"},
      {"on=Engine.Speed>", "no value after >"},
      {"absent=123", "is not of the form ID[/MASK]:MS"},
      {"absent=123:0", "MS from 1 to 65535"},
      {"absent=123:65536", "MS from 1 to 65535"},
      {"delay=-1 on=7DF", "is not delay= and a number of milliseconds from 0 to 65535"},
      {"delay=5", "goes with an on= trigger"},
      {"absent=123:50 delay=5", "goes with an on= trigger"},
      {"on=7DF on=7E0", "a second trigger \"on=7E0\""},
      {"on=7DF absent=1:1", "a second trigger"},
      {"on=7DF delay=1 delay=2", "a second delay"},
      {"follow=200", "is not of the form SOURCE:FIRST-LAST[@AT] or MESSAGE.SIGNAL[@SIGNAL]"},
      {"follow=200:3-1", "are not a byte or a range of bytes from 0 to 63"},
      {"follow=200:64", "from 0 to 63"},
      {"follow=200:1@x", "after @ goes the byte"},
      {"follow=2-00:1", "is neither an identifier"},
      {"follow=1:0 follow=1:1 follow=1:2 follow=1:3 follow=1:4 follow=1:5 follow=1:6 follow=1:7 follow=1:8",
       "more than 8 follow words"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.tail);
    TTriggerWords words;
    const std::string error = ReadTriggerWords(c.tail, words);
    EXPECT_NE(error.find(c.says), std::string::npos) << error;
  }
}

TEST(TriggerWords, ATailsTriggerWordsAreRewrittenItsOtherWordsKept) {
  TTriggerWords words;
  ASSERT_EQ(ReadTriggerWords("on=100 delay=3", words), "");
  EXPECT_EQ(RewriteTriggerWords("  counter=1.0/4 on=7DF # brake", words), "  counter=1.0/4 on=100 delay=3 # brake");
  EXPECT_EQ(RewriteTriggerWords("", words), " on=100 delay=3");
  EXPECT_EQ(RewriteTriggerWords("  message=M database=d.dbc", words), "  on=100 delay=3 message=M database=d.dbc");
  EXPECT_EQ(RewriteTriggerWords("  on=7DF follow=1:0  # brake", TTriggerWords{}), "  # brake");
}

// --- The ON mark.

TEST(TriggerLine, ATriggeredFrameIsWrittenWithTheOnMarkAndReadBack) {
  const struct {
    TTemplateFrame frame;
    std::string line;
  } cases[] = {
      {TemplateFrame(true, 0, 0x7E8, {0x06, 0x41, 0x00}, {}, "  on=7DF#0201 delay=5"),
       "1 0000 ON 000007E8 06 41 00  on=7DF#0201 delay=5"},
      {TemplateFrame(false, 0x64, 0x500, {}, {}, "  absent=123:500"), "0 0064 ON 00000500 --  absent=123:500"},
      {FdTemplateFrame(true, 0, 0x7E8, CountingBytes(12), {}, "  on=7DF"),
       "1 0000 ON FD+BRS 000007E8 00 01 02 03 04 05 06 07 08 09 0A 0B  on=7DF"},
      // A frame that only follows keeps the classic layout: to readers
      // without triggers it is a frame that sends its own data.
      {TemplateFrame(true, 0x64, 0x400, {1, 2}, {}, " follow=200:0-1"),
       "1 0064 00000400 01 02                   follow=200:0-1"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    EXPECT_EQ(FrameLineText(c.frame), c.line);
    TTemplateFrame read;
    ASSERT_EQ(ReadFrameLine(c.line, read), "");
    EXPECT_EQ(read.CanId, c.frame.CanId);
    EXPECT_EQ(read.Length, c.frame.Length);
    EXPECT_EQ(read.Fd, c.frame.Fd);
    EXPECT_EQ(FrameLineText(read), c.line);
  }
}

TEST(TriggerLine, ReadersWithoutTriggersFindNoIdentifierWhereTheyLookForIt) {
  // They take characters 8 to 15 for the identifier's eight hexadecimal
  // digits and refuse the template when they are not.
  for (const std::string line : {"1 0000 ON 000007E8 06 41 00  on=7DF#0201", "1 0000 on 000007E8 --  absent=1:5",
                                 "1 0000 ON FD 000007E8 --  on=7DF"})
    EXPECT_FALSE(IsHexDigits(std::string_view(line).substr(7, 8))) << line;
}

TEST(TriggerLine, TheMarkAndTheTriggerGoTogether) {
  const struct {
    std::string line;
    std::string says;
  } cases[] = {
      {"1 0000 000007E8 06 41 00                on=7DF", "not the mark ON before its identifier"},
      {"1 0000 ON 000007E8 06 41 00", "marked ON, sent on a trigger, but has no on= or absent= word"},
      {"1 0000 ON 000007E8 --  follow=1:0", "has no on= or absent= word"},
      {"1 0000 000007E8 06 on=7DF", "begins before the 40th character"},
      {"1 0000 ON 000007E8 00 01 02 03 04 05 06 07 08  on=7DF", "more than the 8 a classic frame holds"},
      {"1 0000 ON 7E8 06  on=7DF", "is not 8 hexadecimal digits"},
      {"1 0000 ON 000007E8 06  on=7DG", "is not 1 to 8 hexadecimal digits"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    TTemplateFrame frame;
    const std::string error = ReadFrameLine(c.line, frame);
    EXPECT_NE(error.find(c.says), std::string::npos) << error;
  }
}

}  // namespace
