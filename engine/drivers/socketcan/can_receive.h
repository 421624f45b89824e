#pragma once
// What the kernel says of a received frame beside its bytes, in the
// control messages a receiving run asks its sockets for: when the frame
// was on the bus (SO_TIMESTAMPNS) and how many frames the socket has had
// to drop so far for want of room (SO_RXQ_OVFL).

#include <sys/socket.h>

#include <cstdint>

struct TFrameMeta {
  // The kernel's time stamp of the frame on the wall clock; 0: none came.
  int64_t WallNs = 0;
  // The frames the socket had dropped when this one was queued; the
  // kernel says it only once there are some, so 0 is also "none said".
  uint32_t Drops = 0;

  // Room for both control messages.  A time stamp is two 64-bit words on
  // 64-bit systems and where time_t is 64 bits wide, two 32-bit words
  // elsewhere.
  struct TControl {
    alignas(cmsghdr) unsigned char Bytes[CMSG_SPACE(2 * sizeof(int64_t)) + CMSG_SPACE(sizeof(uint32_t))];
  };
  // Reads the control messages of a received message into this.
  void Take(const msghdr& message);
};
