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

// The frames a receiving run waits to read: room for a burst of a flooded
// virtual interface (the kernel's default holds a few hundred frames),
// as candump -r gives it.  Beyond the system's limit (net.core.rmem_max)
// only with CAP_NET_ADMIN.
constexpr int kReceiveRoom = 8 << 20;

// Each frame with its time stamp and the socket's drop count.  A kernel
// that refuses either still carries the frames, stamped by the host.
void AskForStamps(int fd) {
  const int one = 1;
  ::setsockopt(fd, SOL_SOCKET, SO_TIMESTAMPNS, &one, sizeof one);
  ::setsockopt(fd, SOL_SOCKET, SO_RXQ_OVFL, &one, sizeof one);
}

void MakeRoom(int fd) {
  if (::setsockopt(fd, SOL_SOCKET, SO_RCVBUFFORCE, &kReceiveRoom, sizeof kReceiveRoom) != 0)
    ::setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &kReceiveRoom, sizeof kReceiveRoom);
}

}  // namespace

int TCanSockets::Open(const std::string& interfaceName, bool hearing) {
  Close();
  frame_ = MakeRawSocket();
  if (frame_ < 0) return errno;
  error_ = MakeRawSocket();
  if (error_ < 0) return errno;
  const unsigned index = if_nametoindex(interfaceName.c_str());
  if (index == 0) return ENODEV;
  // Before the sockets are bound: every frame they get is stamped.
  if (hearing) {
    AskForStamps(frame_);
    AskForStamps(error_);
    MakeRoom(frame_);
  }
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
