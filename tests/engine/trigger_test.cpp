// What sets a trigger off and what a following frame takes: identifiers of
// both widths under masks, data patterns with wildcards, remote frames,
// conditions on raw signal values (signed, Motorola, float, multiplexed),
// the refusals' tests (every frame, the frame's own), bytes and signals
// followed with their scaling; the answers' queue and the bus share they
// are held to; the settings' crossing to the worker.

#include <gtest/gtest.h>

#include <bit>
#include <cstring>
#include <string>
#include <vector>

#include "answer_queue.h"
#include "follow_rule.h"
#include "trigger.h"
#include "trigger_makers.h"
#include "trigger_record.h"

namespace {

TEST(TriggerMatch, IdentifiersMasksAndPatterns) {
  const struct {
    const char* what;
    TTrigger trigger;
    TBusFrame heard;
    bool matches;
  } cases[] = {
      {"exact 11-bit", FrameTrigger(0x7DF), HeardFrame(0x7DF, {2, 1, 0}), true},
      {"another identifier", FrameTrigger(0x7DF), HeardFrame(0x7E0, {}), false},
      {"an 11-bit trigger never takes a 29-bit frame", FrameTrigger(0x7DF), HeardFrame(0x800007DF, {}), false},
      {"29-bit by bit 31", FrameTrigger(0x98DAF110), HeardFrame(0x98DAF110, {}), true},
      {"29-bit above 7FFh without bit 31", FrameTrigger(0x18DAF110), HeardFrame(0x98DAF110, {}), true},
      {"a mask lets the low bits through", FrameTrigger(0x100, 0x7F0), HeardFrame(0x10F, {}), true},
      {"but not the others", FrameTrigger(0x100, 0x7F0), HeardFrame(0x110, {}), false},
      {"a pattern with a wildcard", FrameTrigger(0x7DF, ~0u, {0x02, -1, 0x00}), HeardFrame(0x7DF, {2, 9, 0, 5}), true},
      {"a fixed byte that differs", FrameTrigger(0x7DF, ~0u, {0x02, -1, 0x00}), HeardFrame(0x7DF, {2, 9, 1}), false},
      {"a frame shorter than the pattern", FrameTrigger(0x7DF, ~0u, {0x02, -1, -1}), HeardFrame(0x7DF, {2, 9}), false},
      {"the run's own frame", FrameTrigger(0x7DF), [] { auto h = HeardFrame(0x7DF, {}); h.Direction = TBusDirection::Tx; return h; }(), false},
      {"an error frame", FrameTrigger(0x7DF), HeardFrame(0x7DF, {}, kBusError), false},
      {"another program's frame of this machine counts", FrameTrigger(0x7DF), HeardFrame(0x7DF, {}, kBusLocal), true},
      {"a remote frame does not set off a data trigger", FrameTrigger(0x7DF), HeardFrame(0x7DF, {}, kBusRemote), false},
      {"a remote trigger", [] { auto t = FrameTrigger(0x123); t.Remote = true; return t; }(),
       HeardFrame(0x123, {}, kBusRemote), true},
      {"takes remote frames only", [] { auto t = FrameTrigger(0x123); t.Remote = true; return t; }(),
       HeardFrame(0x123, {}), false},
      {"an absence is broken by its identifier", AbsenceTrigger(0x300, 100), HeardFrame(0x300, {1}), true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(TriggerMatches(c.trigger, c.heard), c.matches);
  }
}

TEST(TriggerMatch, EveryFrameAndTheFramesOwn) {
  EXPECT_TRUE(MatchesEveryFrame(FrameTrigger(0x100, 0)));
  EXPECT_TRUE(MatchesEveryFrame(FrameTrigger(0x100, 0, {-1, -1})));  // wildcards only
  EXPECT_FALSE(MatchesEveryFrame(FrameTrigger(0x100, 0, {-1, 0x01})));
  EXPECT_FALSE(MatchesEveryFrame(FrameTrigger(0x100, 0x700)));
  const uint8_t own[] = {0x11, 0x22, 0x33};
  EXPECT_TRUE(MatchesOwnFrame(FrameTrigger(0x100), 0x100, own, 3, 0));
  EXPECT_FALSE(MatchesOwnFrame(FrameTrigger(0x100, ~0u, {0x10}), 0x100, own, 3, 0));
  // A counter's byte may take any value: the pattern's byte there counts as met.
  EXPECT_TRUE(MatchesOwnFrame(FrameTrigger(0x100, ~0u, {0x10}), 0x100, own, 3, 0x01));
  EXPECT_FALSE(MatchesOwnFrame(FrameTrigger(0x101), 0x100, own, 3, 0));
}

TSignalTest SignalTestOf(TBitField bits, TRawType type, TCompare op, uint64_t whole, double real = 0) {
  TSignalTest test;
  test.Value = {{bits, type}, op, whole, real};
  test.Reach = static_cast<uint8_t>(BytesReached(bits));
  return test;
}

TEST(TriggerMatch, RawSignalTests) {
  const uint16_t minus3 = static_cast<uint16_t>(-3);
  const float speed = 12.5f;
  uint8_t single[4];
  std::memcpy(single, &speed, 4);  // little-endian, as an Intel float lies
  const struct {
    const char* what;
    TSignalTest test;
    std::vector<uint8_t> data;
    bool holds;
  } cases[] = {
      {"unsigned Intel >=", SignalTestOf({8, 12, false}, TRawType::Unsigned, TCompare::Ge, 0x234), {0, 0x34, 0x02}, true},
      {"unsigned Intel > fails", SignalTestOf({8, 12, false}, TRawType::Unsigned, TCompare::Gt, 0x234), {0, 0x34, 0x02}, false},
      {"Motorola bytes most significant first", SignalTestOf({7, 16, true}, TRawType::Unsigned, TCompare::Eq, 0x1234),
       {0x12, 0x34}, true},
      {"signed below zero", SignalTestOf({0, 16, false}, TRawType::Signed, TCompare::Lt, 0), {minus3 & 0xFF, minus3 >> 8}, true},
      {"signed equal", SignalTestOf({0, 16, false}, TRawType::Signed, TCompare::Eq, static_cast<uint64_t>(int64_t{-3})),
       {minus3 & 0xFF, minus3 >> 8}, true},
      {"not equal", SignalTestOf({0, 8, false}, TRawType::Unsigned, TCompare::Ne, 5), {5}, false},
      {"a float", SignalTestOf({0, 32, false}, TRawType::Float, TCompare::Gt, 0, 12.0),
       {single[0], single[1], single[2], single[3]}, true},
      {"a frame too short for the signal", SignalTestOf({8, 8, false}, TRawType::Unsigned, TCompare::Eq, 0), {0}, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TTrigger t;
    t.Kind = TTriggerKind::Signal;
    t.Id = ExactId(0x100);
    t.Test = c.test;
    EXPECT_EQ(TriggerMatches(t, HeardFrame(0x100, c.data)), c.holds);
  }
}

TEST(TriggerMatch, AMultiplexedSignalOnlyWhileItsMultiplexorSelectsIt) {
  TTrigger t;
  t.Kind = TTriggerKind::Signal;
  t.Id = ExactId(0x7E8);
  t.Test = SignalTestOf({8, 8, false}, TRawType::Unsigned, TCompare::Eq, 0x41);
  t.Test.Multiplexed = true;
  t.Test.Mux = {{0, 8, false}, TRawType::Unsigned};
  t.Test.MuxLow = t.Test.MuxHigh = 2;
  EXPECT_TRUE(TriggerMatches(t, HeardFrame(0x7E8, {2, 0x41})));
  EXPECT_FALSE(TriggerMatches(t, HeardFrame(0x7E8, {3, 0x41})));
}

TEST(FollowRule, BytesGoWhereTheyAreToldAndNoFurther) {
  TFollowRule rule;
  rule.Kind = TFollowKind::Bytes;
  rule.First = 1;
  rule.Count = 3;
  rule.At = 4;
  const uint8_t source[] = {0xA0, 0xA1, 0xA2, 0xA3};
  uint8_t data[6] = {0, 1, 2, 3, 4, 5};
  ApplyFollow(rule, source, 4, data, 6);
  EXPECT_EQ(std::vector<uint8_t>(data, data + 6), (std::vector<uint8_t>{0, 1, 2, 3, 0xA1, 0xA2}));
  // A source frame too short keeps the frame's own bytes.
  uint8_t own[8] = {9, 9, 9, 9, 9, 9, 9, 9};
  ApplyFollow(rule, source, 2, own, 8);
  EXPECT_EQ(std::vector<uint8_t>(own, own + 8), (std::vector<uint8_t>{9, 9, 9, 9, 0xA1, 9, 9, 9}));
  EXPECT_EQ(FollowedBytes(rule, 6), 0x30u);
}

TEST(FollowRule, ASignalTakesThePhysicalValueInItsOwnScaling) {
  TFollowRule rule;
  rule.Kind = TFollowKind::Signal;
  rule.From = {{0, 16, false}, TRawType::Unsigned};  // 0.25 rpm a bit
  rule.FromFactor = 0.25;
  rule.FromReach = 2;
  rule.To = {{8, 8, false}, TRawType::Unsigned};  // 32 rpm a bit
  rule.ToFactor = 32;
  const auto followed = [&](uint16_t raw) {
    const uint8_t source[] = {static_cast<uint8_t>(raw), static_cast<uint8_t>(raw >> 8)};
    uint8_t data[2] = {0x55, 0};
    ApplyFollow(rule, source, 2, data, 2);
    EXPECT_EQ(data[0], 0x55);  // the other bits stay
    return data[1];
  };
  EXPECT_EQ(followed(4000), 31);     // 1000 rpm: 31.25 bits, the nearest
  EXPECT_EQ(followed(0xFFFF), 255);  // 16383.75 rpm: held at the field's top
  rule.Same = true;                  // the same scaling: the raw bits as they are
  EXPECT_EQ(followed(0x1234), 0x34);
}

TEST(AnswerQueue, KeepsOrderUpToItsRoom) {
  TAnswerQueue q;
  for (uint32_t i = 0; i < TAnswerQueue::kCapacity; ++i) EXPECT_TRUE(q.Push(100 + i));
  EXPECT_FALSE(q.Push(1));
  EXPECT_EQ(q.Front(), 100u);
  q.Pop();
  EXPECT_EQ(q.Front(), 101u);
  EXPECT_TRUE(q.Push(7));
  EXPECT_EQ(q.Size(), TAnswerQueue::kCapacity);
  EXPECT_TRUE(TickBefore(0xFFFFFFF0u, 5));  // across the wrap
}

TEST(AnswerBudget, HalfTheBusInBurstsOf100Ms) {
  TAnswerBudget budget;
  budget.Start(500000, 1000);  // 250 bits a millisecond, 25000 at most
  int taken = 0;
  while (budget.Take(135, 1000)) ++taken;  // a classic 8-byte frame at worst
  EXPECT_EQ(taken, 25000 / 135);
  EXPECT_FALSE(budget.Take(135, 1000));
  // A millisecond later, 250 bits more beside the 25 left.
  EXPECT_TRUE(budget.Take(135, 1001));
  EXPECT_TRUE(budget.Take(135, 1001));
  EXPECT_FALSE(budget.Take(135, 1001));
  budget.Start(500000, 0);
  // Idle for a minute: still only the burst.
  for (taken = 0; budget.Take(135, 60000);) ++taken;
  EXPECT_EQ(taken, 25000 / 135);
  EXPECT_EQ(budget.BitsPerSecond(), 250000u);
}

TEST(TriggerRecord, SettingsCrossWholeAndAsksToSendCount) {
  TTriggerRecord record;
  TWakeSignal wake;
  TTriggerSettings settings;
  settings.Trigger = FrameTrigger(0x7DF, ~0u, {2, 1, -1}, 25);
  settings.FollowCount = 1;
  settings.Follows[0].Source = 0x200;
  settings.Follows[0].Count = 2;
  const uint32_t edits = record.Edits.load();
  StoreTriggerSettings(record, 3, settings, wake);
  EXPECT_NE(record.Edits.load(), edits);
  TTriggerSettings loaded;
  ASSERT_TRUE(LoadTriggerSettings(record.Slots[3], loaded));
  EXPECT_EQ(loaded, settings);
  EXPECT_EQ(TriggerSettingsOf(record, 3), settings);
  // A store under way is never taken.
  record.Slots[3].Version.fetch_add(1);
  TTriggerSettings untouched;
  EXPECT_FALSE(LoadTriggerSettings(record.Slots[3], untouched));
  EXPECT_EQ(untouched, TTriggerSettings{});
  AskToSend(record, 4, 0, wake);
  const uint64_t first = record.Slots[4].SendAsk.load();
  AskToSend(record, 4, 5, wake);
  const uint64_t second = record.Slots[4].SendAsk.load();
  EXPECT_EQ(static_cast<uint32_t>(first), 1u);  // 0 asks for one
  EXPECT_EQ(static_cast<uint32_t>(second), 5u);
  EXPECT_NE(first >> 32, second >> 32);
}

}  // namespace
