#include "can_socket.h"

#include <linux/can/raw.h>
#include <net/if.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "can_error_frame.h"
#include "can_id.h"
#include "traffic_log.h"

namespace {

int MakeRawSocket() { return ::socket(PF_CAN, SOCK_RAW | SOCK_CLOEXEC, CAN_RAW); }

int Bind(int fd, unsigned index) {
  sockaddr_can address{};
  address.can_family = AF_CAN;
  address.can_ifindex = static_cast<int>(index);
  return ::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0 ? 0 : errno;
}

template <typename T>
int SetOption(int fd, int option, const T* value, socklen_t size) {
  return ::setsockopt(fd, SOL_CAN_RAW, option, value, size) == 0 ? 0 : errno;
}

}  // namespace

int TCanSockets::Open(const std::string& interfaceName) {
  Close();
  frame_ = MakeRawSocket();
  if (frame_ < 0) return errno;
  error_ = MakeRawSocket();
  if (error_ < 0) return errno;
  const unsigned index = if_nametoindex(interfaceName.c_str());
  if (index == 0) return ENODEV;
  const int one = 1;
  const can_err_mask_t errors = kReportedErrors;
  int err = SetOption(frame_, CAN_RAW_RECV_OWN_MSGS, &one, sizeof one);
  // A kernel without CAN FD (before 3.6) still carries classic frames.
  if (err == 0) SetOption(frame_, CAN_RAW_FD_FRAMES, &one, sizeof one);
  if (err == 0) err = Bind(frame_, index);
  // No filter at all: this socket takes no frames, error frames aside.
  if (err == 0) err = SetOption<can_filter>(error_, CAN_RAW_FILTER, nullptr, 0);
  if (err == 0) err = SetOption(error_, CAN_RAW_ERR_FILTER, &errors, sizeof errors);
  if (err == 0) err = Bind(error_, index);
  return err;
}

void TCanSockets::Close() {
  for (int* fd : {&frame_, &error_}) {
    if (*fd >= 0) ::close(*fd);
    *fd = -1;
  }
}

int TCanSockets::Write(const TRawFrame& frame) const {
  const ssize_t n = ::send(frame_, &frame.Frame, frame.Size(), MSG_DONTWAIT);
  if (n == static_cast<ssize_t>(frame.Size())) return 0;
  return n < 0 ? errno : EIO;
}

int TCanSockets::Receive(int fd, TRawFrame& frame, bool& own) {
  iovec part{&frame.Frame, sizeof frame.Frame};
  msghdr message{};
  message.msg_iov = &part;
  message.msg_iovlen = 1;
  for (;;) {
    const ssize_t n = ::recvmsg(fd, &message, MSG_DONTWAIT);
    if (n >= 0) {
      // Only a whole frame of either kind is one; anything else is left
      // aside.
      if (n != static_cast<ssize_t>(CAN_MTU) && n != static_cast<ssize_t>(CANFD_MTU)) continue;
      frame.Fd = n == static_cast<ssize_t>(CANFD_MTU);
      own = (message.msg_flags & MSG_CONFIRM) != 0;
      return 1;
    }
    if (errno == EINTR) continue;
    return errno == EAGAIN || errno == EWOULDBLOCK ? 0 : -errno;
  }
}

int TCanSockets::TakePendingError(int fd) {
  int error = 0;
  socklen_t size = sizeof error;
  if (::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &size) != 0) return errno;
  return error;
}

can_frame TRawFrame::Classic() const {
  can_frame classic{};
  static_assert(sizeof classic <= sizeof Frame);
  std::memcpy(&classic, &Frame, sizeof classic);
  return classic;
}

std::string CanFrameText(const TRawFrame& raw) {
  const canfd_frame& frame = raw.Frame;
  char head[40];
  const bool wide = (frame.can_id & (CAN_EFF_FLAG | CAN_ERR_FLAG)) != 0;
  std::snprintf(head, sizeof head, wide ? "%08X [%u]%s" : "%03X [%u]%s",
                static_cast<unsigned>(frame.can_id & (wide ? CAN_EFF_MASK : CAN_SFF_MASK)),
                static_cast<unsigned>(frame.len),
                !raw.Fd ? "" : (frame.flags & CANFD_BRS) != 0 ? " FD+BRS" : " FD");
  const uint8_t length = std::min<uint8_t>(frame.len, raw.Fd ? CANFD_MAX_DLEN : CAN_MAX_DLEN);
  return length == 0 ? head : std::string(head) + " " + HexDump(frame.data, 1, length);
}

TRawFrame MakeCanFrame(const TCanFrame& wire) {
  TRawFrame raw;
  canfd_frame& frame = raw.Frame;
  frame.can_id = IsExtendedId(wire.CanId) ? ((wire.CanId & CAN_EFF_MASK) | CAN_EFF_FLAG) : (wire.CanId & CAN_SFF_MASK);
  raw.Fd = wire.Fd;
  const uint8_t length = std::min<uint8_t>(wire.Length, wire.Fd ? CANFD_MAX_DLEN : CAN_MAX_DLEN);
  std::memcpy(frame.data, wire.Data, length);
  frame.len = wire.Fd ? FdLengthAtLeast(length) : length;
  if (wire.Fd && wire.Brs) frame.flags = CANFD_BRS;
  return raw;
}

bool SameFrame(const TRawFrame& a, const TRawFrame& b) {
  constexpr uint8_t kCompared = CANFD_BRS | CANFD_ESI;
  const canfd_frame& x = a.Frame;
  const canfd_frame& y = b.Frame;
  return a.Fd == b.Fd && x.can_id == y.can_id && x.len == y.len &&
         (!a.Fd || (x.flags & kCompared) == (y.flags & kCompared)) && x.len <= CANFD_MAX_DLEN &&
         std::memcmp(x.data, y.data, x.len) == 0;
}
