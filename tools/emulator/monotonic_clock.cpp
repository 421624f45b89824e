/*
 * Reads the monotonic clock and sleeps to absolute instants on that same clock.
 */
#include "monotonic_clock.h"

#include <cerrno>
#include <ctime>

int64_t MonotonicNanos() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return int64_t{now.tv_sec} * 1'000'000'000 + now.tv_nsec;
}

void SleepUntilNanos(int64_t deadline) {
  timespec until{};
  until.tv_sec = deadline / 1'000'000'000;
  until.tv_nsec = deadline % 1'000'000'000;
  // The deadline is absolute, so a sleep interrupted by a signal resumes without stretching the
  // wait.
  while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &until, nullptr) == EINTR) {
  }
}
