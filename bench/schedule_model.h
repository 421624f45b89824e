#pragma once
// What the transmit loop's rules alone give for a set of slots: the loop
// run on a machine where each exchange takes a fixed time and nothing else
// takes any.  The period figures are measured against it, since slots that
// fall due in the same millisecond queue behind each other on any machine.
//
// The rules, as the transmit loop keeps them:
// - one slot per pass, the index in strict rotation 0, 1, ..., n-1, 0, ...;
// - each pass reads the whole-millisecond tick once, at its start;
// - a slot is due when tick - LastSent > Period (strictly), and then
//   LastSent := that tick and its command goes out at once;
// - every slot's LastSent is the tick at the end of the bring-up.
// The machine:
// - an exchange (command and echo, the same bytes, at 833333 baud and
//   10 bits a byte, as the emulator's line model times them) takes its line
//   time plus a fixed extra: 0 on the ideal machine; on a pseudo-terminal
//   what the bare exchange takes beyond the line (the kernel's hand-overs
//   and wake-ups), which no program that waits for each echo can avoid;
// - the frame is stamped as its command goes out, as the emulator stamps
//   it on arrival;
// - a pass that sends nothing takes no time, so a whole rotation without
//   a due slot waits for the next tick and goes on from the slot it
//   started at.

#include <cstdint>
#include <vector>

struct TModelSlot {
  uint32_t Period = 0;  // milliseconds
  uint8_t Length = 8;   // data bytes
};

// One frame command and its echo on the modelled line.
int64_t ExchangeNanos(uint8_t length);

// For each slot, the moments its frames went out, in nanoseconds from the
// end of the bring-up, over `durationNanos`; every exchange takes
// extraNanos beyond its line time.
std::vector<std::vector<int64_t>> ModelArrivals(const std::vector<TModelSlot>& slots, int64_t durationNanos,
                                                int64_t extraNanos = 0);
