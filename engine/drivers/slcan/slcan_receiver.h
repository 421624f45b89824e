#pragma once
// What an slcan adapter tells of the bus, taken in: the frame lines it
// sends unasked, as frames for the run's sink (TDriverContext::Bus) at the
// adapter's time stamp where it gives one and else at the host's time of
// reading; frame lines that are no classic frame (a length their kind does
// not allow, a CAN FD line), dropped and counted; and the
// status flags of its answers to F.  A run that does not receive (no Bus)
// has its frames counted and passed over, as before receiving was there.

#include <cstdint>
#include <string>

#include "driver_context.h"
#include "slcan_protocol.h"
#include "slcan_stamp_clock.h"

class TSlcanReceiver {
 public:
  explicit TSlcanReceiver(TDriverContext& context) : c_(context) {}

  // A frame line read at readNs (CLOCK_REALTIME, ns).
  void Frame(const TSlcanFrame& frame, int64_t readNs);
  // A frame line that is no classic frame.
  void BadLine(const TSlcanLine& line);
  // The flags of an answer to F.
  void StatusFlags(uint8_t flags);
  // The attempt's end: what was heard, for the log; and a fresh start.
  void EndAttempt();

 private:
  TDriverContext& c_;
  TSlcanStampClock clock_;
  uint64_t frames_ = 0;    // bus frames in this attempt
  uint64_t badLines_ = 0;  // frame lines dropped in this attempt
  int flagsTold_ = -1;     // the F flags last logged; -1: none yet
};
