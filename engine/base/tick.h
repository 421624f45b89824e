#pragma once
// The millisecond tick: CLOCK_MONOTONIC in milliseconds, cut to 32 bits.
// Every difference of ticks is taken modulo 2^32.  Tests shift the tick to
// run a schedule across the wrap.

#include <cstdint>
#include <ctime>

uint32_t TickNow();

// Added to every tick from now on (modulo 2^32).
void SetTickOffset(uint32_t offset);
// Moves the offset on, as if that much time had passed at once.
void AdvanceTickOffset(uint32_t ms);

// The moment on CLOCK_MONOTONIC at which TickNow() first reads `tick`
// (for a tick less than 2^31 ms away; one already reached gives a moment
// in the past).
timespec TickMoment(uint32_t tick);

// Sleep the calling thread for the given milliseconds.
void SleepMs(uint32_t ms);
