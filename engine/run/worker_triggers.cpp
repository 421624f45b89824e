// Frames that answer what the run hears: each trigger heard owes its frame
// one answer, after the frame's delay, which the transmit loop sends as it
// sends every frame (its counter and checksum put in, counted, logged).
// Frames that follow an identifier take bytes or a signal from its last
// frame heard at each of their transmissions; frames that wait for an
// identifier's silence go at their period while it lasts.  The periodic
// frames' schedule is not touched by any of it.

#include "worker.h"

#include <algorithm>

#include "bus_load.h"
#include "tick.h"

namespace {

// The bits an answer of the frame takes at the nominal rate, at worst.
uint32_t AnswerBits(const TFrameContent& frame, const TRunParams& run) {
  if (!frame.Fd) return WorstCaseFrameBits(frame.CanId, frame.Length);
  const TFdFrameBits bits = WorstCaseFdFrameBits(frame.CanId, frame.Length, frame.Brs);
  return static_cast<uint32_t>(BitsAtNominalRate(bits, run.CanBaud == 0 ? 1000000 : run.CanBaud, run.DataBaud) + 0.5);
}

// The later of two ticks.
uint32_t Later(uint32_t a, uint32_t b) { return TickBefore(a, b) ? b : a; }

}  // namespace

void TC1::BeginTriggers() {
  Answering = HearPromptly = false;
  if (Triggers == nullptr) return;
  // A send asked for counts from the next transmit loop on, also one asked
  // while this run is being taken up and brought up; what the last run did
  // not send of its own asks is not carried over.
  for (TTriggerWork& work : TriggerSlots) {
    work.Burst = 0;
    work.Known = false;
  }
  TriggerEdits = Triggers->Edits.load(std::memory_order_acquire) - 1;
}

void TC1::EnterTriggers() {
  const uint32_t now = TickNow();
  for (TTriggerWork& work : TriggerSlots) {
    work.Answers.Clear();
    work.LastHeard = now;
  }
  AnswersOwed = 0;
  AnswerBudget.Start(Run.CanBaud, now);
  for (TFollowSource& source : FollowSources) source.Known = false;
  TriggersFresh = false;
  Answering = Triggers != nullptr;
  if (Answering) RefreshTriggers();
}

void TC1::LeaveTriggers() {
  Answering = false;
  HearPromptly = false;
  Idle = false;
}

void TC1::ClearUnanswered() {
  if (Triggers == nullptr) return;
  for (uint32_t k = 0; k < Link->MessageCount; ++k) Triggers->Slots[k].Unanswered.store(0, std::memory_order_relaxed);
}

void TC1::RefreshTriggers() {
  const uint32_t edits = Triggers->Edits.load(std::memory_order_acquire);
  const uint32_t count = Link->MessageCount;
  bool complete = true, changed = !TriggersFresh;
  for (uint32_t k = 0; k < count; ++k) {
    TTriggerSlot& slot = Triggers->Slots[k];
    TTriggerWork& work = TriggerSlots[k];
    const uint32_t version = slot.Version.load(std::memory_order_acquire);
    if (!work.Known || version != work.Version) {
      TTriggerSettings settings;
      if (LoadTriggerSettings(slot, settings)) {
        // A trigger set anew owes nothing of the old one's.
        if (!work.Known || !(settings.Trigger == work.Settings.Trigger)) {
          AnswersOwed -= work.Answers.Size();
          work.Answers.Clear();
          work.LastHeard = TickNow();
        }
        work.Settings = settings;
        work.Known = true;
        work.Version = version;
        changed = true;
      } else {
        complete = false;  // a store under way: looked at again next pass
      }
    }
    const uint64_t ask = slot.SendAsk.load(std::memory_order_acquire);
    if ((ask >> 32) != (work.SendAskSeen >> 32)) {
      work.SendAskSeen = ask;
      work.Burst = static_cast<uint32_t>(ask);
      work.BurstBegun = false;
    }
  }
  if (complete) TriggerEdits = edits;
  TriggersFresh = true;
  if (!changed) return;
  Armed.clear();
  std::vector<TFollowSource> sources;
  for (uint32_t k = 0; k < count; ++k) {
    const TTriggerSettings& settings = TriggerSlots[k].Settings;
    if (settings.Trigger.Kind != TTriggerKind::None) Armed.push_back(static_cast<uint8_t>(k));
    for (uint8_t f = 0; f < settings.FollowCount; ++f) {
      const uint32_t id = settings.Follows[f].Source;
      if (std::any_of(sources.begin(), sources.end(), [&](const TFollowSource& s) { return s.Id == id; })) continue;
      // What was heard of it stays.
      const auto kept = std::find_if(FollowSources.begin(), FollowSources.end(),
                                     [&](const TFollowSource& s) { return s.Id == id; });
      sources.push_back(kept != FollowSources.end() ? *kept : TFollowSource{.Id = id});
    }
  }
  FollowSources = std::move(sources);
  HearPromptly = Answering && !Armed.empty();
  // The earliest answer may have gone with a cleared queue.
  FindEarliestAnswer();
}

void TC1::FindEarliestAnswer() {
  bool first = true;
  for (uint8_t k : Armed) {
    const TAnswerQueue& q = TriggerSlots[k].Answers;
    if (q.Empty()) continue;
    if (first || TickBefore(q.Front(), EarliestAnswer)) EarliestAnswer = q.Front();
    first = false;
  }
}

void TC1::HearTriggers(const TBusFrame& heard) {
  if (!Answering) return;
  PollTriggers();
  if (heard.Direction != TBusDirection::Rx || (heard.Marks & kBusError) != 0) return;
  if ((heard.Marks & kBusRemote) == 0 && !FollowSources.empty()) {
    const uint32_t id = NormalId(heard.Frame.CanId);
    for (TFollowSource& source : FollowSources) {
      if (source.Id != id) continue;
      source.Known = true;
      source.Length = std::min(heard.Frame.Length, kMaxFdLength);
      std::copy(heard.Frame.Data, heard.Frame.Data + source.Length, source.Data);
    }
  }
  if (Armed.empty()) return;
  const uint32_t now = TickNow();
  for (uint8_t k : Armed) {
    TTriggerWork& work = TriggerSlots[k];
    const TTrigger& trigger = work.Settings.Trigger;
    if (!TriggerMatches(trigger, heard)) continue;
    if (trigger.Kind == TTriggerKind::Absent) {
      work.LastHeard = now;
      continue;
    }
    // The enable flag arms the frame: switched off, it owes nothing.
    if (Link->Messages[k].Enabled.load(std::memory_order_relaxed) == 0) continue;
    // The tick counts whole milliseconds: an answer one more later than its
    // delay is never earlier than the delay, as a period runs its whole
    // length and a tick more.
    OweAnswer(k, now + trigger.DelayMs + (trigger.DelayMs != 0 ? 1 : 0), now);
  }
}

void TC1::OweAnswer(int k, uint32_t due, uint32_t now) {
  TTriggerWork& work = TriggerSlots[k];
  TMessageSlot& slot = Link->Messages[k];
  TSlotWork& frame = Slots[k];
  RefreshSlot(slot, frame);
  if (!frame.Known) return;
  if (work.CostVersion != frame.Version) {
    work.Cost = AnswerBits(frame.Frame, Run);
    work.CostVersion = frame.Version;
  }
  if (work.Answers.Size() == TAnswerQueue::kCapacity || !AnswerBudget.Take(work.Cost, now)) {
    std::atomic<uint32_t>& unanswered = Triggers->Slots[k].Unanswered;
    unanswered.store(unanswered.load(std::memory_order_relaxed) + 1, std::memory_order_relaxed);
    return;
  }
  work.Answers.Push(due);
  if (AnswersOwed++ == 0 || TickBefore(due, EarliestAnswer)) EarliestAnswer = due;
  // The driver's wait goes on while it reads frames: this ends it, so that
  // the answer goes now rather than at the next frame due.
  if (Idle) WakeForAnswer = true;
}

void TC1::SendAnswer(uint32_t now) {
  int owing = -1;
  for (uint8_t k : Armed) {
    const TAnswerQueue& q = TriggerSlots[k].Answers;
    if (!q.Empty() && (owing < 0 || TickBefore(q.Front(), TriggerSlots[owing].Answers.Front()))) owing = k;
  }
  if (owing < 0) {
    AnswersOwed = 0;
    return;
  }
  TriggerSlots[owing].Answers.Pop();
  --AnswersOwed;
  FindEarliestAnswer();
  TMessageSlot& slot = Link->Messages[owing];
  TSlotWork& work = Slots[owing];
  RefreshSlot(slot, work);
  // A frame switched off while its answer waited sends nothing.
  if (!work.Known || slot.Enabled.load(std::memory_order_relaxed) == 0) return;
  slot.LastSent = now;
  SendSlot(owing);
}

bool TC1::PlanSpecial(int k, const TMessageSlot& slot, uint32_t now, uint32_t& due, bool& hasDue) {
  TTriggerWork& work = TriggerSlots[k];
  const uint32_t period = Slots[k].Frame.Period;
  const uint32_t periodDue = slot.LastSent + period + 1;
  hasDue = false;
  if (work.Burst != 0) {
    if (!work.BurstBegun || now - slot.LastSent > period) {
      work.BurstBegun = true;
      --work.Burst;
      return true;
    }
    due = periodDue;
    hasDue = true;
    return false;
  }
  if (slot.Enabled.load(std::memory_order_relaxed) == 0) return false;
  const TTrigger& trigger = work.Settings.Trigger;
  switch (trigger.Kind) {
    case TTriggerKind::Absent:
      if (now - work.LastHeard > trigger.SilenceMs && now - slot.LastSent > period) return true;
      due = Later(work.LastHeard + trigger.SilenceMs + 1, periodDue);
      hasDue = true;
      return false;
    case TTriggerKind::Frame:
    case TTriggerKind::Signal:
      return false;  // sent as answers
    case TTriggerKind::None:
      break;
  }
  if (now - slot.LastSent > period) return true;
  due = periodDue;
  hasDue = true;
  return false;
}

void TC1::ApplyFollows(int k, TCanFrame& wire) const {
  const TTriggerSettings& settings = TriggerSlots[k].Settings;
  for (uint8_t f = 0; f < settings.FollowCount; ++f) {
    const TFollowRule& rule = settings.Follows[f];
    for (const TFollowSource& source : FollowSources)
      if (source.Id == rule.Source && source.Known)
        ApplyFollow(rule, source.Data, source.Length, wire.Data, wire.Length);
  }
}
