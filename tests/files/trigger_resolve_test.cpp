// Trigger words worked out against the database a frame is bound to
// (tests/database/fixtures/powertrain.dbc): identifiers and masks in the
// form frames are heard in, conditions on signals down to their raw values
// (offsets, signs, Motorola, value-table names, rounding that keeps the
// test's meaning), signals followed with their scaling; and each refusal:
// a signal or message not there, a value the signal never takes or a test
// that can never hold, a trigger that takes every frame or the frame's own,
// a pattern longer than its message, bytes beyond either frame.

#include <gtest/gtest.h>

#include <string>

#include "frame_makers.h"
#include "rule_makers.h"
#include "template_databases.h"
#include "template_triggers.h"
#include "trigger_makers.h"
#include "trigger_resolve.h"

namespace {

const std::string kDbc = std::string(PELLARIN_SOURCE_DIR) + "/tests/database/fixtures/powertrain.dbc";

class TriggerResolve : public ::testing::Test {
 protected:
  TTemplateDatabases databases{"/"};

  // A frame bound to the message, with the words after its binding.
  static TTemplateFrame Bound(const std::string& message, uint32_t canId, uint8_t length, const std::string& words,
                              TFrameRules rules = {}) {
    return TemplateFrame(true, 0, canId, std::vector<uint8_t>(length, 0), rules,
                         " message=" + message + " database=" + kDbc + " " + words);
  }
  TResolvedTriggers Resolve(const TTemplateFrame& frame) { return ResolveTriggers(frame, databases); }
};

TEST_F(TriggerResolve, IdentifiersMasksAndPatterns) {
  const TResolvedTriggers r = Resolve(TemplateFrame(true, 0, 0x7E8, {6}, {}, " on=7DF/7F8#02** delay=12"));
  ASSERT_EQ(r.Error, "");
  const TTrigger& t = r.Settings.Trigger;
  EXPECT_EQ(t.Kind, TTriggerKind::Frame);
  EXPECT_EQ(t.Id, (TIdMatch{0x7DF, 0x7F8, false}));
  EXPECT_EQ(t.PatternLength, 2);
  EXPECT_EQ(t.Fixed, 1u);
  EXPECT_EQ(t.DelayMs, 12);
  EXPECT_TRUE(TriggerMatches(t, HeardFrame(0x7D8, {2, 0x55})));
  const TResolvedTriggers wide = Resolve(TemplateFrame(true, 0, 0x100, {}, {}, " on=18DAF110 absent=1:1"));
  EXPECT_NE(wide.Error, "");  // two triggers
  const TResolvedTriggers j1939 = Resolve(TemplateFrame(true, 0, 0x100, {}, {}, " on=18EAFF00/FFFF00"));
  EXPECT_EQ(j1939.Settings.Trigger.Id, (TIdMatch{0x18EAFF00, 0xFFFF00, true}));
}

TEST_F(TriggerResolve, ConditionsOnSignalsComeDownToTheirRawValues) {
  const struct {
    std::string word;
    TCompare op;
    int64_t raw;
    uint32_t id;
  } cases[] = {
      {"on=EngineData.EngineSpeed>3000", TCompare::Gt, 12000, 0x100},    // 0.25 rpm a bit
      {"on=EngineData.EngineSpeed>3000.1", TCompare::Gt, 12000, 0x100},  // > 12000.4: > 12000
      {"on=EngineData.EngineSpeed<3000.1", TCompare::Lt, 12001, 0x100},  // < 12000.4: < 12001
      {"on=EngineData.EngineSpeed>=3000.1", TCompare::Ge, 12001, 0x100},
      {"on=EngineData.CoolantTemp>=90", TCompare::Ge, 130, 0x100},       // offset -40
      {"on=EngineData.Torque<-10.25", TCompare::Lt, -20, 0x100},         // signed, 0.5 Nm a bit
      {"on=GearboxInfo.Gear=D", TCompare::Eq, 3, 0x200},                 // a value-table name
      {"on=GearboxInfo.OilTemp!=20", TCompare::Ne, 0, 0x200},
      {"on=BrakeStatus.BrakePedal=1", TCompare::Eq, 1, 0x98FEF1E5},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.word);
    const TResolvedTriggers r = Resolve(Bound("DashRequest", 0x300, 3, c.word));
    ASSERT_EQ(r.Error, "");
    const TTrigger& t = r.Settings.Trigger;
    EXPECT_EQ(t.Kind, TTriggerKind::Signal);
    EXPECT_EQ(t.Id, ExactId(c.id));
    EXPECT_EQ(t.Test.Value.Op, c.op);
    EXPECT_EQ(static_cast<int64_t>(t.Test.Value.Whole), c.raw);
  }
  // As the worker then tests it: Gear is Motorola in bits 3 to 0 of byte 0.
  const TTrigger gear = Resolve(Bound("DashRequest", 0x300, 3, "on=GearboxInfo.Gear=D")).Settings.Trigger;
  EXPECT_TRUE(TriggerMatches(gear, HeardFrame(0x200, {0x03, 0, 0, 0, 0, 0})));
  EXPECT_FALSE(TriggerMatches(gear, HeardFrame(0x200, {0x02, 0, 0, 0, 0, 0})));
}

TEST_F(TriggerResolve, WhatCannotWorkIsRefusedSayingWhy) {
  const struct {
    TTemplateFrame frame;
    std::string says;
  } cases[] = {
      {Bound("DashRequest", 0x300, 3, "on=EngineData.Speed>1"), "the message EngineData has no signal Speed"},
      {Bound("DashRequest", 0x300, 3, "on=Engine.EngineSpeed>1"), "holds no message Engine"},
      {Bound("DashRequest", 0x300, 3, "on=EngineData.ThrottlePos=33.33"), "ThrottlePos is never 33.33: its values go in "
                                                                          "steps of 0.1 %"},
      {Bound("DashRequest", 0x300, 3, "on=EngineData.EngineSpeed>20000"), "can never hold: its raw values go from 0 to "
                                                                           "65535, 0.00 to 16383.75 rpm"},
      {Bound("DashRequest", 0x300, 3, "on=GearboxInfo.Gear=Fast"), "neither a number nor a name of Gear's values (SNA, D, "
                                                                   "N, R, P)"},
      {TemplateFrame(true, 0, 0x300, {0}, {}, " on=EngineData.EngineSpeed>1"), "needs the frame bound to a database"},
      {TemplateFrame(true, 0, 0x300, {0}, {}, " message=X database=/nowhere/x.dbc on=EngineData.EngineSpeed>1"),
       "cannot be read"},
      {TemplateFrame(true, 0, 0x300, {0}, {}, " on=100/0"), "matches every frame of the bus"},
      {TemplateFrame(true, 0, 0x300, {0}, {}, " on=7FF/0#****"), "matches every frame of the bus"},
      {TemplateFrame(true, 0, 0x300, {0x11}, {}, " on=300"), "matches the frame's own identifier and data"},
      {TemplateFrame(true, 0, 0x300, {0x11}, {}, " on=300#11"), "matches the frame's own identifier and data"},
      {Bound("DashRequest", 0x300, 3, "on=300#**"), "matches the frame's own identifier"},
      {Bound("DashRequest", 0x300, 3, "on=301#00112233"), "the data pattern has 4 bytes, more than the 2 of the message "
                                                          "DashEvent"},
      {TemplateFrame(true, 0, 0x400, {1, 2}, {}, " follow=200:0-3"), "puts bytes 0 to 3 into a frame of 2 data bytes"},
      {TemplateFrame(true, 0, 0x400, {1, 2, 3, 4}, {}, " follow=200:0@3"), ""},
      {Bound("GatewayStatus", 0x400, 4, "follow=DashRequest:1-3"), "the message DashRequest has 3 data bytes"},
      {Bound("DashRequest", 0x300, 3, "follow=EngineData.Nothing"), "has no signal Nothing"},
      {Bound("DashRequest", 0x300, 3, "follow=EngineData.EngineSpeed"), "the frame's message DashRequest has no signal "
                                                                         "EngineSpeed"},
      {TemplateFrame(true, 0, 0x400, {1, 2}, {Counter(1, 0, 4, 0, 15), {}}, " follow=200:0-1"),
       "writes a byte that the frame's counter or checksum writes"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.frame.Tail);
    const std::string error = Resolve(c.frame).Error;
    if (c.says.empty()) EXPECT_EQ(error, "");
    else EXPECT_NE(error.find(c.says), std::string::npos) << error;
  }
}

TEST_F(TriggerResolve, FollowedSignalsAndBytes) {
  const TResolvedTriggers r =
      Resolve(Bound("DashRequest", 0x300, 3, "follow=EngineData.ThrottlePos@Brightness follow=GearboxInfo:0@0"));
  ASSERT_EQ(r.Error, "");
  ASSERT_EQ(r.Settings.FollowCount, 2);
  const TFollowRule& signal = r.Settings.Follows[0];
  EXPECT_EQ(signal.Kind, TFollowKind::Signal);
  EXPECT_EQ(signal.Source, 0x100u);
  EXPECT_FALSE(signal.Same);
  // ThrottlePos 42.5 % (raw 425, 0.1 % a bit) becomes Brightness 42.5 % (raw 85, 0.5 % a bit).
  const uint8_t engine[8] = {0, 0, 0, 0, static_cast<uint8_t>((425 & 0x0F) << 4), static_cast<uint8_t>(425 >> 4), 0, 0};
  uint8_t dash[3] = {0, 0, 0};
  ApplyFollow(signal, engine, 8, dash, 3);
  EXPECT_EQ(dash[1], 85);
  const TFollowRule& bytes = r.Settings.Follows[1];
  EXPECT_EQ(bytes.Source, 0x200u);
  EXPECT_EQ(bytes.Count, 1);
}

TEST_F(TriggerResolve, ATableIsRefusedAtItsFirstFrameThatCannotWork) {
  std::vector<TTemplateFrame> frames = {TemplateFrame(true, 10, 0x100, {1}), TemplateFrame(true, 0, 0x7E8, {6}, {}, " on=7DF"),
                                        TemplateFrame(true, 0, 0x300, {0}, {}, " on=300")};
  frames[0].Line = 8;
  frames[1].Line = 9;
  frames[2].Line = 11;
  const TTableTriggers refused = ResolveTableTriggers(frames, databases, "5.ini");
  EXPECT_TRUE(refused.Settings.empty());
  EXPECT_EQ(refused.Error.rfind("Template 5.ini, line 11: \"on=300\" matches the frame's own", 0), 0u) << refused.Error;
  frames.pop_back();
  const TTableTriggers taken = ResolveTableTriggers(frames, databases, "5.ini");
  ASSERT_EQ(taken.Error, "");
  ASSERT_EQ(taken.Settings.size(), 2u);
  EXPECT_EQ(FirstHearingFrame(frames, taken.Settings), 1);
  frames[1].Enabled = false;
  EXPECT_EQ(FirstHearingFrame(frames, taken.Settings), -1);
}

}  // namespace
