#pragma once
// The CAN_RAW sockets of a SocketCAN port.  One sends the frames and gets
// its own back (CAN_RAW_RECV_OWN_MSGS) with MSG_CONFIRM once the interface
// has sent them; it also gets every other node's traffic, with
// MSG_DONTROUTE when another program of this machine sent it.  The other
// takes no frames at all, only the controller's error frames
// (CAN_RAW_ERR_FILTER), so that a worker that does not receive wakes for
// an error and for nothing else.  The frame socket takes CAN FD frames too
// (CAN_RAW_FD_FRAMES): each frame is as long as its kind's struct, so the
// kind is known from the length read.  A run that receives also asks the
// kernel for each frame's time stamp (SO_TIMESTAMPNS) and for the count of
// frames it had to drop (SO_RXQ_OVFL), and for room for a flood.

#include <linux/can.h>
#include <sys/socket.h>

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstring>
#include <string>

#include "can_frame.h"
#include "can_id.h"
#include "can_receive.h"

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
  // CAN in this kernel; ENODEV: no such interface).  hearing: the run
  // receives, and its frames come with their stamps and drop counts.
  int Open(const std::string& interfaceName, bool hearing = false);
  void Close();

  int FrameFd() const { return frame_; }
  int ErrorFd() const { return error_; }

  // One frame into the interface's queue; 0, or the errno (ENOBUFS: the
  // queue is full now).
  int Write(const TRawFrame& frame) const;
  // One frame that is waiting on fd, without waiting: 1 with the frame
  // and the kernel's flags for it (MSG_CONFIRM: this socket's own frame,
  // sent), 0 when none waits, or -errno.  With meta, what the kernel said
  // beside the frame is read into it.
  static int Receive(int fd, TRawFrame& frame, int& flags, TFrameMeta* meta = nullptr);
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
// (Inline, as the rest below: what every frame goes through costs a call
// less, and at period 0 each call a frame shows in the rate, above all
// under emulation.)
inline TRawFrame MakeCanFrame(const TCanFrame& wire) {
  TRawFrame raw;
  canfd_frame& frame = raw.Frame;
  frame.can_id = IsExtendedId(wire.CanId) ? ((wire.CanId & CAN_EFF_MASK) | CAN_EFF_FLAG) : (wire.CanId & CAN_SFF_MASK);
  raw.Fd = wire.Fd;
  const uint8_t length = std::min<uint8_t>(wire.Length, wire.Fd ? CANFD_MAX_DLEN : CAN_MAX_DLEN);
  // A copy of the kind's whole data field, which the compiler makes a few
  // moves where a copy of the length would be a library call; what lies
  // past the length is cleared again.
  const uint8_t field = wire.Fd ? CANFD_MAX_DLEN : CAN_MAX_DLEN;
  if (wire.Fd)
    std::memcpy(frame.data, wire.Data, CANFD_MAX_DLEN);
  else
    std::memcpy(frame.data, wire.Data, CAN_MAX_DLEN);
  if (length < field) std::memset(frame.data + length, 0, field - length);
  frame.len = wire.Fd ? FdLengthAtLeast(length) : length;
  if (wire.Fd && wire.Brs) frame.flags = CANFD_BRS;
  return raw;
}

// The same frame: kind, identifier, length, bit-rate switch and error
// state, data.  The kernel's own mark of an FD frame (CANFD_FDF), which
// some kernels add to what they hand back, is no difference.
inline bool SameFrame(const TRawFrame& a, const TRawFrame& b) {
  constexpr uint8_t kCompared = CANFD_BRS | CANFD_ESI;
  const canfd_frame& x = a.Frame;
  const canfd_frame& y = b.Frame;
  if (a.Fd != b.Fd || x.can_id != y.can_id || x.len != y.len || x.len > CANFD_MAX_DLEN) return false;
  if (a.Fd && (x.flags & kCompared) != (y.flags & kCompared)) return false;
  // Eight bytes at a time, without a library call: the data of every
  // confirmation is compared.
  unsigned i = 0;
  for (; i + 8 <= x.len; i += 8) {
    uint64_t u = 0;
    uint64_t v = 0;
    std::memcpy(&u, x.data + i, 8);
    std::memcpy(&v, y.data + i, 8);
    if (u != v) return false;
  }
  for (; i < x.len; ++i)
    if (x.data[i] != y.data[i]) return false;
  return true;
}

inline int TCanSockets::Write(const TRawFrame& frame) const {
  const ssize_t n = ::send(frame_, &frame.Frame, frame.Size(), MSG_DONTWAIT);
  if (n == static_cast<ssize_t>(frame.Size())) return 0;
  return n < 0 ? errno : EIO;
}

inline int TCanSockets::Receive(int fd, TRawFrame& frame, int& flags, TFrameMeta* meta) {
  iovec part{&frame.Frame, sizeof frame.Frame};
  msghdr message{};
  message.msg_iov = &part;
  message.msg_iovlen = 1;
  TFrameMeta::TControl control;
  for (;;) {
    if (meta != nullptr) {
      message.msg_control = control.Bytes;
      message.msg_controllen = sizeof control.Bytes;
    }
    const ssize_t n = ::recvmsg(fd, &message, MSG_DONTWAIT);
    if (n >= 0) {
      // Only a whole frame of either kind is one; anything else is left
      // aside.
      if (n != static_cast<ssize_t>(CAN_MTU) && n != static_cast<ssize_t>(CANFD_MTU)) continue;
      frame.Fd = n == static_cast<ssize_t>(CANFD_MTU);
      flags = message.msg_flags;
      if (meta != nullptr) meta->Take(message);
      return 1;
    }
    if (errno == EINTR) continue;
    return errno == EAGAIN || errno == EWOULDBLOCK ? 0 : -errno;
  }
}
