#pragma once
// CLOCK_MONOTONIC in nanoseconds, and a sleep to an instant on it that is
// as precise as the thread's timer slack allows.

#include <cstdint>

int64_t MonotonicNanos();
void SleepUntilNanos(int64_t deadline);
