// Waiting on the line while nothing is due: the worker sleeps in the
// kernel, and only a hang-up of the line or the window's doorbell wakes it
// before its deadline.

#include <poll.h>

#include <cerrno>
#include <ctime>

#include "serial_port.h"

timespec TimeLeft(const timespec& until) {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  timespec left{until.tv_sec - now.tv_sec, until.tv_nsec - now.tv_nsec};
  if (left.tv_nsec < 0) {
    left.tv_nsec += 1000000000L;
    --left.tv_sec;
  }
  if (left.tv_sec < 0) return {0, 0};
  return left;
}

TLineWait WaitOnLine(int lineFd, int wakeFd, const timespec& until, int& error, bool input) {
  // Without input the line is watched for nothing but its end (POLLHUP and
  // POLLERR come unasked): received bytes wait for the next exchange.
  pollfd watched[2] = {{lineFd, static_cast<short>(input ? POLLIN : 0), 0}, {wakeFd, POLLIN, 0}};
  for (;;) {
    const timespec left = TimeLeft(until);
    const int ready = ::ppoll(watched, 2, &left, nullptr);
    if (ready < 0) {
      if (errno == EINTR) continue;
      error = errno;
      return TLineWait::Gone;
    }
    if (ready == 0) return TLineWait::TimedOut;
    if ((watched[0].revents & (POLLNVAL | POLLERR | POLLHUP)) != 0) {
      error = (watched[0].revents & POLLNVAL) != 0 ? EBADF : EIO;
      return TLineWait::Gone;
    }
    if (watched[1].revents != 0) return TLineWait::Woken;
    if ((watched[0].revents & POLLIN) != 0) return TLineWait::Readable;
  }
}

TLineWait ISerialPort::WaitIdle(int wakeFd, const timespec& until) {
  int error = 0;
  // A negative descriptor is left out by poll.
  return WaitOnLine(-1, wakeFd, until, error);
}
