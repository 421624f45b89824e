#pragma once
// Whether this machine's kernel has SocketCAN: most build machines have no
// CAN at all, and what a run says there differs from what it says on a
// kernel that has it.

#include <linux/can.h>
#include <sys/socket.h>
#include <unistd.h>

inline bool KernelHasCan() {
  const int fd = ::socket(PF_CAN, SOCK_RAW | SOCK_CLOEXEC, CAN_RAW);
  if (fd < 0) return false;
  ::close(fd);
  return true;
}
