// Triggered, following and absence frames through the worker's own
// transmit loop, on a driver that hears a scripted bus: one answer per
// trigger, after its delay, with its counter and checksum; the enable flag
// arming it; bytes and signals followed from the last frame heard; frames
// sent while an identifier is silent; frames sent on request; the answers
// held to their share of the bus under a flood, while the periodic frames
// keep their schedule; the idle wait ended for an answer at once.

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "hearing_driver.h"
#include "receive_record.h"
#include "rule_makers.h"
#include "trigger_makers.h"
#include "trigger_record.h"
#include "worker_harness.h"

namespace {

class TriggerRun : public ::testing::Test {
 protected:
  WorkerHarness h;
  TReceiveRecord receive;
  TTriggerRecord triggers;
  TBusScript script;

  void SetUp() override {
    h.W->Run.AdapterLog = h.W->Run.CanLog = false;
    h.W->Receive = &receive;
    h.W->Hearing = true;
    h.W->Triggers = &triggers;
    h.W->BeginTriggers();
  }

  int AddSlot(uint32_t canId, uint32_t period, std::vector<uint8_t> data, bool enabled = true, TFrameRules rules = {}) {
    const int k = h.Block->MessageCount++;
    TFrameContent frame;
    frame.CanId = canId;
    frame.Period = period;
    std::copy(data.begin(), data.end(), frame.Data);
    frame.Length = static_cast<uint8_t>(data.size());
    frame.Rules = rules;
    StoreFrame(*h.Block, k, frame);
    h.Block->Messages[k].Enabled.store(enabled ? 1 : 0);
    h.Block->Messages[k].LastSent = TickNow();
    return k;
  }
  void Arm(int k, const TTrigger& trigger) {
    TTriggerSettings settings;
    settings.Trigger = trigger;
    StoreTriggerSettings(triggers, k, settings, h.Block->Wake);
  }
  void Hear(uint32_t atMs, const TBusFrame& frame) { script.Heard.push_back({atMs, frame}); }
  void Run() {
    h.W->Driver = std::make_unique<THearingDriver>(h.W->DriverContext(), *h.Block, script);
    h.W->TransmitLoop();
  }
  std::vector<TSentAt> SentOf(uint32_t canId) const {
    std::vector<TSentAt> sent;
    for (const TSentAt& s : script.Sent)
      if (s.Frame.CanId == canId) sent.push_back(s);
    return sent;
  }
};

TEST_F(TriggerRun, EachMatchingFrameHeardGetsOneAnswerAfterItsDelay) {
  const int k = AddSlot(0x7E8, 0, {0x06, 0x41});
  Arm(k, FrameTrigger(0x7DF, ~0u, {0x02, 0x01}, 30));
  Hear(10, HeardFrame(0x7DF, {0x02, 0x01, 0x00}));
  Hear(20, HeardFrame(0x7DF, {0x02, 0x09}));  // no match
  Hear(30, HeardFrame(0x7E0, {0x02, 0x01}));  // no match
  Hear(40, HeardFrame(0x7DF, {0x02, 0x01}));
  script.EndMs = 150;
  Run();
  const std::vector<TSentAt> answers = SentOf(0x7E8);
  ASSERT_EQ(answers.size(), 2u);
  EXPECT_EQ(h.Block->Messages[k].SentCount.load(), 2u);
  // Each at least its delay after the trigger it answers: a tick more than
  // the delay, since the tick of the trigger had begun before it came.
  EXPECT_GE(answers[0].Tick - script.HeardTicks[0], 31u);
  EXPECT_GE(answers[1].Tick - script.HeardTicks[3], 31u);
  EXPECT_EQ(answers[0].Frame.Data[1], 0x41);
}

TEST_F(TriggerRun, TheEnableFlagArmsTheFrame) {
  const int k = AddSlot(0x7E8, 0, {0x06}, false);
  Arm(k, FrameTrigger(0x7DF));
  Hear(5, HeardFrame(0x7DF, {}));
  script.EndMs = 60;
  Run();
  EXPECT_TRUE(SentOf(0x7E8).empty());
}

TEST_F(TriggerRun, AnswersCarryTheirCounterAndChecksumOneStepEach) {
  const TFrameRules rules{Counter(1, 0, 4, 0, 14), Checksum(TChecksumAlg::Xor, 0)};
  const int k = AddSlot(0x300, 0, {0, 0, 0x55}, true, rules);
  Arm(k, FrameTrigger(0x200));
  for (uint32_t at = 5; at < 50; at += 10) Hear(at, HeardFrame(0x200, {}));
  script.EndMs = 100;
  Run();
  const std::vector<TSentAt> answers = SentOf(0x300);
  ASSERT_EQ(answers.size(), 5u);
  for (std::size_t i = 0; i < answers.size(); ++i) {
    const uint8_t* d = answers[i].Frame.Data;
    EXPECT_EQ(d[1], i);
    EXPECT_EQ(d[0], d[1] ^ d[2]);
  }
}

TEST_F(TriggerRun, AFrameFollowsBytesAndSignalsOfTheLastFrameHeard) {
  const int k = AddSlot(0x400, 10, {0xEE, 0xEE, 0xEE, 0x00});
  TTriggerSettings settings;
  settings.FollowCount = 2;
  TFollowRule& bytes = settings.Follows[0];
  bytes.Source = 0x200;
  bytes.First = 0;
  bytes.Count = 2;
  bytes.At = 1;
  TFollowRule& signal = settings.Follows[1];
  signal.Kind = TFollowKind::Signal;
  signal.Source = 0x98FEF100;  // a 29-bit source
  signal.From = {{8, 8, false}, TRawType::Unsigned};
  signal.To = {{24, 8, false}, TRawType::Unsigned};
  signal.FromFactor = 2;  // 2 units a bit there, 1 here
  signal.FromReach = 2;
  StoreTriggerSettings(triggers, k, settings, h.Block->Wake);
  Hear(40, HeardFrame(0x200, {0x11, 0x22, 0x33}));
  Hear(40, HeardFrame(0x98FEF100, {0x00, 21}));
  Hear(70, HeardFrame(0x200, {0x44}));  // one byte: the second stays as it was
  script.EndMs = 120;
  Run();
  const std::vector<TSentAt> sent = SentOf(0x400);
  ASSERT_GE(sent.size(), 6u);
  auto bytesOf = [](const TSentAt& s) { return std::vector<uint8_t>(s.Frame.Data, s.Frame.Data + s.Frame.Length); };
  EXPECT_EQ(bytesOf(sent.front()), (std::vector<uint8_t>{0xEE, 0xEE, 0xEE, 0x00}));  // nothing heard yet: its own
  EXPECT_EQ(bytesOf(sent.back()), (std::vector<uint8_t>{0xEE, 0x44, 0xEE, 42}));
  EXPECT_TRUE(std::any_of(sent.begin(), sent.end(), [&](const TSentAt& s) {
    return bytesOf(s) == std::vector<uint8_t>{0xEE, 0x11, 0x22, 42};
  }));
}

TEST_F(TriggerRun, AnAbsenceFrameGoesAtItsPeriodWhileItsIdentifierIsSilent) {
  const int k = AddSlot(0x500, 9, {0xFA});
  Arm(k, AbsenceTrigger(0x123, 40));
  // Heard every 10 ms until 100 ms, then silent.
  for (uint32_t at = 0; at <= 100; at += 10) Hear(at, HeardFrame(0x123, {}));
  script.EndMs = 260;
  Run();
  const std::vector<TSentAt> sent = SentOf(0x500);
  ASSERT_FALSE(sent.empty());
  const uint32_t lastHeard = script.HeardTicks.back();
  for (const TSentAt& s : sent) EXPECT_GT(s.Tick - lastHeard, 40u) << "sent while the identifier was heard";
  // About one each 10 ms from 140 ms to 260 ms; generous bounds.
  EXPECT_GE(sent.size(), 4u);
  EXPECT_LE(sent.size(), 13u);
}

TEST_F(TriggerRun, AFrameAskedForGoesNowThenAtItsPeriodThenAsBefore) {
  const int off = AddSlot(0x600, 10, {1}, false);
  AskToSend(triggers, off, 3, h.Block->Wake);
  script.EndMs = 150;
  Run();
  const std::vector<TSentAt> sent = SentOf(0x600);
  ASSERT_EQ(sent.size(), 3u);
  EXPECT_GT(sent[1].Tick - sent[0].Tick, 10u);
  EXPECT_GT(sent[2].Tick - sent[1].Tick, 10u);
}

TEST_F(TriggerRun, AFloodOfTriggersIsHeldToHalfTheBusAndThePeriodicFramesGoOn) {
  const int periodic = AddSlot(0x100, 9, {1, 2, 3, 4, 5, 6, 7, 8});
  const int answer = AddSlot(0x7E8, 0, {1, 2, 3, 4, 5, 6, 7, 8});
  Arm(answer, FrameTrigger(0x7DF));
  // 4000 triggers in 20 ms, far beyond what a 500 kbit/s bus carries.
  for (uint32_t i = 0; i < 4000; ++i) Hear(5 + i / 200, HeardFrame(0x7DF, {}));
  script.EndMs = 200;
  Run();
  const std::size_t answered = SentOf(0x7E8).size();
  const uint32_t unanswered = triggers.Slots[answer].Unanswered.load();
  EXPECT_EQ(answered + unanswered, 4000u);
  // At most the burst of 100 ms and what 200 ms add, at 135 bits an answer.
  EXPECT_LE(answered, (25000u + 200u * 250u) / 135u + 1u);
  EXPECT_GT(unanswered, 0u);
  // 200 ms at a period of 9: about 20 frames.
  EXPECT_GE(SentOf(0x100).size(), 10u);
  EXPECT_EQ(h.Block->Messages[periodic].SentCount.load(), SentOf(0x100).size());
}

// Sixty answers owed at once on a bus where each frame takes a
// millisecond: they take turns with the rotation, so the periodic frame
// keeps its period instead of waiting for all of them.
TEST_F(TriggerRun, ABurstOfAnswersHoldsNoPeriodicFrameBack) {
  AddSlot(0x100, 20, {1});
  const int k = AddSlot(0x7E8, 0, {6});
  Arm(k, FrameTrigger(0x7DF));
  for (int i = 0; i < 60; ++i) Hear(50, HeardFrame(0x7DF, {}));
  script.SendMs = 1;
  script.EndMs = 200;
  Run();
  EXPECT_EQ(SentOf(0x7E8).size(), 60u);
  const std::vector<TSentAt> periodic = SentOf(0x100);
  ASSERT_GE(periodic.size(), 5u);
  for (std::size_t i = 1; i < periodic.size(); ++i)
    EXPECT_LT(periodic[i].Tick - periodic[i - 1].Tick, 45u) << "held back by the answers, frame " << i;
}

TEST_F(TriggerRun, ATriggerHeardInTheIdleWaitEndsItForItsAnswer) {
  AddSlot(0x100, 5000, {1});  // nothing due for long
  const int k = AddSlot(0x7E8, 0, {6});
  Arm(k, FrameTrigger(0x7DF));
  Hear(30, HeardFrame(0x7DF, {}));
  Hear(60, HeardFrame(0x7E0, {}));  // no trigger: the wait goes on
  script.EndMs = 100;
  Run();
  ASSERT_EQ(script.EndedTheWait.size(), 2u);
  EXPECT_TRUE(script.EndedTheWait[0]);
  EXPECT_FALSE(script.EndedTheWait[1]);
  EXPECT_EQ(SentOf(0x7E8).size(), 1u);
  // With a trigger armed the driver is asked to hear each frame as it comes.
  ASSERT_FALSE(script.Promptly.empty());
  EXPECT_TRUE(std::all_of(script.Promptly.begin(), script.Promptly.end(), [](bool b) { return b; }));
}

TEST_F(TriggerRun, WithoutATriggerTheDriverMayGatherWhatItHears) {
  const int k = AddSlot(0x400, 20, {0, 0});
  TTriggerSettings follows;
  follows.FollowCount = 1;
  follows.Follows[0].Source = 0x200;
  follows.Follows[0].Count = 1;
  StoreTriggerSettings(triggers, k, follows, h.Block->Wake);
  script.EndMs = 60;
  Run();
  ASSERT_FALSE(script.Promptly.empty());
  EXPECT_TRUE(std::none_of(script.Promptly.begin(), script.Promptly.end(), [](bool b) { return b; }));
}

TEST_F(TriggerRun, ATriggerSetDuringTheRunAnswersFromThenOn) {
  const int k = AddSlot(0x7E8, 0, {6});
  Arm(k, FrameTrigger(0x555));
  Hear(10, HeardFrame(0x7DF, {}));
  Hear(60, HeardFrame(0x7DF, {}));
  // Set anew once the first trigger has gone by unanswered, as a control line does.
  AddSlot(0x101, 30, {});
  script.OnSent = [&](const TCanFrame& f) {
    if (f.CanId == 0x101 && TriggerSettingsOf(triggers, k).Trigger.Id.Id == 0x555) Arm(k, FrameTrigger(0x7DF));
  };
  script.EndMs = 120;
  Run();
  EXPECT_EQ(SentOf(0x7E8).size(), 1u);
}

}  // namespace
