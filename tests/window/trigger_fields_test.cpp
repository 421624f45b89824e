// The frame dialog's trigger fields as text: the words of each form shown
// in the fields and read back the same, what the fields get wrong refused
// with the field named, and the row's tooltip lines.

#include <gtest/gtest.h>

#include <string>

#include "trigger_fields.h"

namespace {

TTriggerWords WordsOf(const std::string& tail) {
  TTriggerWords words;
  EXPECT_EQ(ReadTriggerWords(tail, words), "");
  return words;
}

TEST(TriggerFields, EachFormShowsInTheFieldsAndReadsBackTheSame) {
  const struct {
    std::string tail;
    TSentOn sent;
    std::string trigger, pattern, follows;
  } cases[] = {
      {"", TSentOn::Period, "", "", ""},
      {"follow=200:0-3@4 follow=EngineData.EngineSpeed", TSentOn::Period, "", "", "200:0-3@4 EngineData.EngineSpeed"},
      {"on=7DF/7F8#02.01.** delay=5", TSentOn::Trigger, "7DF/7F8", "02 01 **", ""},
      {"on=123#R", TSentOn::Trigger, "123", "R", ""},
      {"on=EngineData.EngineSpeed>=3000 delay=0", TSentOn::Trigger, "EngineData.EngineSpeed>=3000", "", ""},
      {"absent=123/7F0:250 follow=200:1", TSentOn::Silence, "123/7F0", "", "200:1"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.tail);
    const TTriggerWords words = WordsOf(c.tail);
    const TTriggerFields fields = FieldsOfTriggers(words);
    EXPECT_EQ(fields.Sent, c.sent);
    EXPECT_EQ(fields.Trigger, c.trigger);
    EXPECT_EQ(fields.Pattern, c.pattern);
    EXPECT_EQ(fields.Follows, c.follows);
    const TTriggersFromFields back = TriggersFromFields(fields);
    ASSERT_EQ(back.Error, "");
    // A trigger without a delay word comes back with a delay of 0.
    TTriggerWords expected = words;
    if (expected.Trigger.Form == TTriggerForm::Frame || expected.Trigger.Form == TTriggerForm::Signal)
      expected.Delay = expected.Delay.value_or(0);
    EXPECT_EQ(back.Words, expected);
  }
}

TEST(TriggerFields, WhatTheFieldsGetWrongIsRefusedNamingTheField) {
  const struct {
    TTriggerFields fields;
    std::string error;
  } cases[] = {
      {{TSentOn::Trigger, "", "", 0, 1000, ""},
       "Trigger: give one identifier such as 7DF (7DF/7F8 with a mask), or a signal's condition such as "
       "EngineData.EngineSpeed>3000."},
      {{TSentOn::Trigger, "7DF 7E0", "", 0, 1000, ""}, "Trigger: give one identifier such as 7DF (7DF/7F8 with a mask), "
                                                        "or a signal's condition such as EngineData.EngineSpeed>3000."},
      {{TSentOn::Silence, "", "", 0, 1000, ""}, "Trigger: give one identifier such as 7DF (7DF/7F8 with a mask)."},
      {{TSentOn::Trigger, "7DF", "02 1", 0, 1000, ""},
       "Trigger: the trigger \"7DF#02.1\": \"1\" in the data pattern is neither two hexadecimal digits nor ** (any byte)."},
      {{TSentOn::Trigger, "M.S>1", "02", 0, 1000, ""}, "Trigger: a condition on a signal takes no data pattern."},
      {{TSentOn::Trigger, "7DF", "", 70000, 1000, ""}, "Trigger: the delay 70000 ms is not 0 to 65535 ms."},
      {{TSentOn::Period, "", "", 0, 1000, "200"},
       "Follows: follow=200 is not of the form SOURCE:FIRST-LAST[@AT] or MESSAGE.SIGNAL[@SIGNAL]."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.error);
    EXPECT_EQ(TriggersFromFields(c.fields).Error, c.error);
  }
}

TEST(TriggerFields, TheTooltipSaysHowTheFrameIsSentAndWhatItFollows) {
  EXPECT_EQ(TriggerHint(WordsOf(""), 0), "");
  EXPECT_EQ(TriggerHint(WordsOf("on=7DF#02** delay=5"), 0),
            "Sent on a frame heard: on=7DF#02** after 5 ms; the count counts its answers");
  EXPECT_EQ(TriggerHint(WordsOf("on=7DF"), 3),
            "Sent on a frame heard: on=7DF after 0 ms; the count counts its answers\n3 triggers not answered: the "
            "answers of all frames together take at most half the bus, and 64 wait at most");
  EXPECT_EQ(TriggerHint(WordsOf("absent=123:500 follow=200:0"), 0),
            "Sent at its period while 123 is not heard for 500 ms\nFollows the last frame heard: 200:0");
}

}  // namespace
