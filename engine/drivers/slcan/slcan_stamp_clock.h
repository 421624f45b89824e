#pragma once
// An slcan adapter's time stamps on the host's wall clock.  An adapter
// that stamps its frames (Z1) gives each the milliseconds of its own clock
// as four hex digits, which wrap at 60000 (0000 to EA5F); some firmwares
// let them run on to FFFF and wrap at 65536, and a stamp above EA5F tells
// so.  The clock follows the wrap, counts the whole wraps a silent bus let
// pass by the host's clock, and anchors the adapter's clock to the host's:
// a frame is never taken to have been on the bus after it was read, and
// the anchor moves up to the earliest read of each second, so that an
// adapter's crystal running slow does not leave its frames ever further in
// the past.  Between anchors the gaps between frames are the adapter's own,
// to the millisecond.

#include <cstdint>

class TSlcanStampClock {
 public:
  // The wall-clock time (CLOCK_REALTIME, ns) of a frame stamped `stamp`
  // and read at readNs on the same clock.
  int64_t WallNs(uint16_t stamp, int64_t readNs);
  // The adapter's clock may have started afresh (a new attempt).
  void Clear() { *this = TSlcanStampClock{}; }

 private:
  bool started_ = false;
  uint32_t modulus_ = 60000;  // ms after which the stamps begin again
  uint16_t last_ = 0;         // the stamp before
  int64_t lastReadNs_ = 0;
  int64_t ms_ = 0;            // the adapter's milliseconds since its first stamp, wraps followed
  int64_t offsetNs_ = 0;      // wall time = ms_ * 1e6 + offsetNs_
  int64_t windowNs_ = 0;      // when the present second began
  int64_t leastLagNs_ = 0;    // the least lag of a frame behind its read within them
};
