// The steady state of a run: every enabled frame again each time its
// period has run out, one slot per pass, until the run is withdrawn.

#include "worker.h"

#include <algorithm>
#include <string>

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
  }
}

bool TC1::SendSlot(TMessageSlot& slot, TSlotWork& work) {
  const TFrameContent& frame = work.Frame;
  const uint8_t counter = CounterToSend(frame.Rules.Counter, work.Counter);
  TCanFrame wire = WireFrameOf(frame);
  if (frame.Rules.Any()) ApplyRules(frame.Rules, counter, wire.Data, wire.Length);
  if (!Adapter().SendFrame(wire)) {
    // Not confirmed: the next frame carries the same counter value, so the bus
    // never sees one skipped.
    work.Counter = counter;
    return false;
  }
  work.Counter = frame.Rules.Counter.On ? NextCounterValue(frame.Rules.Counter, counter) : counter;
  slot.SentCount.store(slot.SentCount.load(std::memory_order_relaxed) + 1, std::memory_order_relaxed);
  StoreSentData(slot, wire.Data, wire.Length);
  if (Run.CanLog) LogCanFrame(wire);
  return true;
}

void TC1::TransmitLoop() {
  Link->State.store(lsExchange, std::memory_order_relaxed);
  for (TSlotWork& work : Slots) work.Known = false;
  uint32_t index = 0;
  // Over one rotation: whether anything went out, and the earliest tick at
  // which an enabled slot falls due.
  bool sent = false;
  bool anyDue = false;
  uint32_t dueTick = 0;
  do {
    if (Link->Command.load(std::memory_order_acquire) & cmdFlushLog) FlushLog();
    const uint32_t now = TickNow();
    const uint32_t count = Link->MessageCount;
    if (count != 0) {
      TMessageSlot& slot = Link->Messages[index];
      TSlotWork& work = Slots[index];
      RefreshSlot(slot, work);
      if (work.Known && slot.Enabled.load(std::memory_order_relaxed) != 0) {
        // Unsigned difference: the schedule runs on across the tick's wrap.
        if (now - slot.LastSent > work.Frame.Period) {
          // The next period counts from this pass, echoed or not: a failed
          // frame is tried again one period later, never in a burst.
          slot.LastSent = now;
          SendSlot(slot, work);
          sent = true;
        } else {
          const uint32_t due = slot.LastSent + work.Frame.Period + 1;
          if (!anyDue || static_cast<int32_t>(due - dueTick) < 0) dueTick = due;
          anyDue = true;
        }
      }
    }
    if (++index >= count) {
      index = 0;
      // A whole rotation with nothing due: sleep until the next frame is.
      if (!sent && !Run.PreciseTiming) WaitForDue(anyDue, dueTick);
      sent = anyDue = false;
    }
    // A line that is gone ends the attempt, so that the run loop can open
    // the port again once the adapter is back.
  } while (RunWanted() && !LineLost);
}
