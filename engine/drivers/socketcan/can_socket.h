#pragma once
// The CAN_RAW sockets of a SocketCAN port.  One sends the frames and gets
// its own back (CAN_RAW_RECV_OWN_MSGS) with MSG_CONFIRM once the interface
// has sent them; it also gets every other node's traffic, which the worker
// leaves unread while it sleeps.  The other takes no frames at all, only
// the controller's error frames (CAN_RAW_ERR_FILTER), so that a sleeping
// worker wakes for an error and for nothing else.  The frame socket takes
// CAN FD frames too (CAN_RAW_FD_FRAMES): each frame is as long as its
// kind's struct, so the kind is known from the length read.

#include <linux/can.h>

#include <cstddef>
#include <string>

#include "can_frame.h"

// A frame as the socket carries it: a classic frame (struct can_frame) or,
// with Fd, a CAN FD frame (struct canfd_frame; a can_frame is laid out as
// its first bytes).
struct TRawFrame {
  canfd_frame Frame{};
  bool Fd = false;
  std::size_t Size() const { return Fd ? CANFD_MTU : CAN_MTU; }
  can_frame Classic() const;
};

class TCanSockets {
 public:
  TCanSockets() = default;
  ~TCanSockets() { Close(); }
  TCanSockets(const TCanSockets&) = delete;
  TCanSockets& operator=(const TCanSockets&) = delete;

  // Both sockets bound to the interface; 0, or the errno (EAFNOSUPPORT: no
  // CAN in this kernel; ENODEV: no such interface).
  int Open(const std::string& interfaceName);
  void Close();

  int FrameFd() const { return frame_; }
  int ErrorFd() const { return error_; }

  // One frame into the interface's queue; 0, or the errno (ENOBUFS: the
  // queue is full now).
  int Write(const TRawFrame& frame) const;
  // One frame that is waiting on fd, without waiting: 1 with the frame
  // (own: it is this socket's frame, sent), 0 when none waits, or -errno.
  static int Receive(int fd, TRawFrame& frame, bool& own);
  // The error the kernel has noted on the socket (ENETDOWN when the
  // interface went down, ENODEV when it went away), taken off it; 0: none.
  static int TakePendingError(int fd);

 private:
  int frame_ = -1;
  int error_ = -1;
};

// The frame as the adapter log shows it: identifier (3 hexadecimal digits,
// or 8 for a 29-bit or error frame), "[length]", "FD" or "FD+BRS" for a
// CAN FD frame, the data bytes.
std::string CanFrameText(const TRawFrame& frame);

// The frame for a slot: bit 31 of the identifier, or one above 7FFh, makes
// it a 29-bit frame, as on the serial adapters.  An FD frame whose length
// is none of CAN FD's is padded with 00h to the next one: the kernel would
// send it so, and its confirmation must match.
TRawFrame MakeCanFrame(const TCanFrame& wire);

// The same frame: kind, identifier, length, bit-rate switch and error
// state, data.  The kernel's own mark of an FD frame (CANFD_FDF), which
// some kernels add to what they hand back, is no difference.
bool SameFrame(const TRawFrame& a, const TRawFrame& b);
