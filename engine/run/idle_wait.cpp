// The time in which no frame is due: the worker sleeps in the kernel until
// the next frame's tick, and wakes early only for the window (Stop, TO LOG,
// an enable box, an edit) or for a line that hangs up.

#include <algorithm>
#include <cerrno>
#include <ctime>

#include "tick.h"
#include "worker.h"

namespace {

// A command word stored without ringing (a tool, a test) is still seen
// within the worker's poll period.
constexpr int64_t kLongestWaitNs = 20 * 1000000LL;

int64_t Nanos(const timespec& t) { return int64_t{t.tv_sec} * 1000000000LL + t.tv_nsec; }

timespec FromNanos(int64_t ns) { return {static_cast<time_t>(ns / 1000000000LL), static_cast<long>(ns % 1000000000LL)}; }

int64_t NowNanos() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return Nanos(now);
}

}  // namespace

void TC1::WaitForDue(bool anyDue, uint32_t dueTick) {
  // A request that came during the rotation is served before any sleep.
  if (Link->Command.load(std::memory_order_acquire) & cmdFlushLog) return;
  if (!RunWanted() || LineLost) return;
  const int64_t now = NowNanos();
  int64_t until = now + kLongestWaitNs;
  const bool timed = anyDue && Nanos(TickMoment(dueTick)) - WakeMargin.Ns() < until;
  if (timed) until = Nanos(TickMoment(dueTick)) - WakeMargin.Ns();
  // Inside the margin: spin the last stretch rather than sleep past the
  // tick, taking in meanwhile what the bus brings, where it may owe an answer.
  if (until <= now) {
    LookWhileSpinning();
    return;
  }
  uint32_t error = 0;
  // A trigger heard meanwhile ends the wait only while this lasts.
  Idle = true;
  WakeForAnswer = false;
  const TLineWait waited = Adapter().WaitIdle(Link->Wake.Fd(), FromNanos(until), error);
  Idle = false;
  switch (waited) {
    case TLineWait::Woken:
      // Rung: whatever changed is looked at by the passes that follow; a
      // ring after this drain wakes the next wait.  Ended for an answer,
      // the doorbell may not have been rung at all.
      if (!WakeForAnswer) Link->Wake.Drain();
      break;
    case TLineWait::TimedOut:
      if (timed) WakeMargin.Note(NowNanos() - until);
      break;
    case TLineWait::Readable:
      // A driver that wakes for bytes takes them in itself; the loop's next
      // pass comes at once.
      break;
    case TLineWait::Gone: {
      // The line hung up or vanished while nothing was being sent: the
      // attempt ends as for a failed read, and the run opens the port again.
      LineLost = true;
      Link->OsError.store(error != 0 ? error : static_cast<uint32_t>(EIO), std::memory_order_relaxed);
      break;
    }
  }
}
