// The steady state of a run: every enabled frame again each time its
// period has run out, one slot per pass, until the run is withdrawn.

#include "worker.h"

#include <algorithm>
#include <string>
#include <utility>

#include "tick.h"

namespace {

// The counter value the slot's next frame carries.
uint8_t CounterToSend(const TCounterRule& rule, int32_t counter) {
  if (counter < rule.Min || counter > rule.Max) return rule.Min;
  return static_cast<uint8_t>(counter);
}

}  // namespace

void TC1::RefreshSlot(const TMessageSlot& slot, TSlotWork& work) {
  const uint32_t version = slot.Version.load(std::memory_order_acquire);
  if (work.Known && version == work.Version) return;
  // While the window is in the middle of a rewrite the copy from before it
  // goes on: the edit takes effect at a later look.
  if (LoadFrame(slot, work.Frame)) {
    work.Known = true;
    work.Version = version;
    work.Wire = WireFrameOf(work.Frame);
    work.SentStored = false;
  }
}

bool TC1::SendSlot(int k) {
  TMessageSlot& slot = Link->Messages[k];
  TSlotWork& work = Slots[k];
  const TFrameRules& rules = work.Frame.Rules;
  const uint8_t counter = CounterToSend(rules.Counter, work.Counter);
  const bool follows = TriggerSlots[k].Settings.FollowCount != 0;
  // At period 0 a frame costs little more than its two system calls, so a
  // frame without rules goes out as it was taken from the slot, uncopied.
  if (!rules.Any() && !follows) return SendWire(slot, work, work.Wire, counter, false);
  TCanFrame wire = work.Wire;
  // What it follows first, so that its checksum covers those bytes too.
  if (follows) ApplyFollows(k, wire);
  if (rules.Any()) ApplyRules(rules, counter, wire.Data, wire.Length);
  return SendWire(slot, work, wire, counter, true);
}

bool TC1::SendWire(TMessageSlot& slot, TSlotWork& work, const TCanFrame& wire, uint8_t counter, bool varies) {
  ConfirmedWallNs = 0;
  if (!Driver->SendFrame(wire)) {
    // Not confirmed: the next frame carries the same counter value, so the bus
    // never sees one skipped.
    work.Counter = counter;
    return false;
  }
  const TCounterRule& rule = work.Frame.Rules.Counter;
  work.Counter = rule.On ? NextCounterValue(rule, counter) : counter;
  slot.SentCount.store(slot.SentCount.load(std::memory_order_relaxed) + 1, std::memory_order_relaxed);
  if (varies || !work.SentStored) StoreSentData(slot, wire.Data, wire.Length);
  work.SentStored = !varies;
  NoteSent(wire);
  if (Run.CanLog) LogCanFrame(wire);
  return true;
}

void TC1::TransmitLoop() {
  Link->State.store(lsExchange, std::memory_order_relaxed);
  for (TSlotWork& work : Slots) work.Known = false;
  // The driver of this attempt stays for the whole loop: SendWire calls it
  // directly.  (Its open made it; a test that runs the loop alone gets one
  // here.)
  Adapter();
  EnterTriggers();
  uint32_t index = 0;
  // Over one rotation: whether anything went out, and the earliest tick at
  // which an enabled slot falls due.
  bool sent = false;
  bool answered = false;  // the pass before sent an answer
  bool anyDue = false;
  uint32_t dueTick = 0;
  auto noteDue = [&](uint32_t due) {
    if (!anyDue || static_cast<int32_t>(due - dueTick) < 0) dueTick = due;
    anyDue = true;
  };
  do {
    if (Link->Command.load(std::memory_order_acquire) & cmdFlushLog) FlushLog();
    const uint32_t now = PassTick = TickNow();
    PollTriggers();
    // An answer owed goes before the rotation's next slot, its delay being
    // what the operator asked for; answers and the rotation's slots take
    // turns, so that a burst of answers holds no periodic frame back by
    // more than one frame each.
    const bool answeredBefore = std::exchange(answered, false);
    if (!answeredBefore && AnswerDue(now)) {
      SendAnswer(now);
      sent = answered = true;
      continue;
    }
    // A slot due goes, unless a trigger heard while it fell due is
    // answered first: then the slot is looked at again at the next pass.
    const auto sendDue = [&](TMessageSlot& slot) {
      if (!answeredBefore && AnswerFirst(now)) {
        answered = true;
      } else {
        // The next period counts from this pass, echoed or not: a failed
        // frame is tried again one period later, never in a burst.
        slot.LastSent = now;
        SendSlot(static_cast<int>(index));
      }
      sent = true;
      return !answered;
    };
    const uint32_t count = Link->MessageCount;
    if (count != 0) {
      TMessageSlot& slot = Link->Messages[index];
      TSlotWork& work = Slots[index];
      RefreshSlot(slot, work);
      if (work.Known && TriggerSlots[index].Special()) {
        uint32_t due = 0;
        bool hasDue = false;
        if (PlanSpecial(static_cast<int>(index), slot, now, due, hasDue)) {
          if (!sendDue(slot)) continue;
        } else if (hasDue) {
          noteDue(due);
        }
      } else if (work.Known && slot.Enabled.load(std::memory_order_relaxed) != 0) {
        // Unsigned difference: the schedule runs on across the tick's wrap.
        if (now - slot.LastSent > work.Frame.Period) {
          if (!sendDue(slot)) continue;
        } else {
          noteDue(slot.LastSent + work.Frame.Period + 1);
        }
      }
    }
    if (++index >= count) {
      index = 0;
      if (AnswersOwed != 0) noteDue(EarliestAnswer);
      // A whole rotation with nothing due: sleep until the next frame is.
      if (!sent && !Run.PreciseTiming) WaitForDue(anyDue, dueTick);
      else if (!sent) LookWhileSpinning();
      sent = anyDue = false;
    }
    // A line that is gone ends the attempt, so that the run loop can open
    // the port again once the adapter is back.
  } while (RunWanted() && !LineLost);
  LeaveTriggers();
}
