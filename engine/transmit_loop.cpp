// The steady state of a run: every enabled frame again each time its
// period has run out, one slot per pass, until the run is withdrawn.

#include <algorithm>
#include <cstdio>
#include <string>

#include "command_exchange.h"
#include "tick.h"
#include "worker.h"

namespace {

// "TxD(CAN11|29): XXXXXXXX: " and the data bytes, for a confirmed frame.
std::string CanFrameLogText(const TMessageSlot& slot, uint8_t length) {
  char head[32];
  std::snprintf(head, sizeof head, "TxD(CAN%s): %08X: ", IsExtendedId(slot.CanId) ? "29" : "11",
                static_cast<unsigned>(slot.CanId & 0x7FFFFFFFu));
  return head + HexDump(slot.Data, 1, length);
}

}  // namespace

void TC1::TransmitLoop() {
  Link->State.store(lsExchange, std::memory_order_relaxed);
  uint32_t index = 0;
  do {
    if (Link->Command.load(std::memory_order_acquire) & cmdFlushLog) FlushLog();
    const uint32_t now = TickNow();
    const uint32_t count = Link->MessageCount;
    if (count != 0) {
      TMessageSlot& slot = Link->Messages[index];
      // Unsigned difference: the schedule runs on across the tick's wrap.
      if (slot.Enabled.load(std::memory_order_relaxed) != 0 && now - slot.LastSent > slot.Period) {
        // The next period counts from this pass, echoed or not: a failed
        // frame is tried again one period later, never in a burst.
        slot.LastSent = now;
        // Data holds eight bytes, whatever a slot's Length claims.
        const uint8_t length = std::min<uint8_t>(slot.Length, sizeof slot.Data);
        if (SendCommand(slot.CanId, kCanFrameCode, slot.Data, length)) {
          slot.SentCount.store(slot.SentCount.load(std::memory_order_relaxed) + 1, std::memory_order_relaxed);
          if (Run.CanLog) LogLine(CanFrameLogText(slot, length));
        }
      }
    }
    if (++index >= count) index = 0;
    // A line that is gone ends the attempt, so that the run loop can open
    // the port again once the adapter is back.
  } while (RunWanted() && !LineLost);
}
