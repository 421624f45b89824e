// The bare SocketCAN exchange that the SocketCAN figures of bench/run are
// read against: write one frame to a CAN_RAW socket, wait until the kernel
// hands it back as sent (MSG_CONFIRM), again.  This is the least a program
// can do that counts a frame only when it was sent, which is what the
// worker does.  Runs in the guest kernel:
//   pellarin-bare-loop IFACE classic|fd SECONDS [hear]
// prints "frames N seconds S".  With hear it takes every frame of the
// interface, as a program that hears the bus must, and passes over those
// that are not its own confirmation; without, the kernel gives it its own
// identifier's frames alone.
#include <linux/can.h>
#include <linux/can/raw.h>
#include <net/if.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "raw_socket.h"

namespace {

constexpr canid_t kId = 0x123;

// Taking every frame: room for a flood as the program asks for it, and a
// confirmation waited for as long as the program waits, so that one lost
// to a full socket never holds the loop.
constexpr int kHearRoom = 8 << 20;
constexpr timeval kConfirmationBound{0, 600000};

int OpenSocket(const char* iface, bool fd, bool hear) {
  const int s = OpenRawSocket(iface, kId, true, fd);
  if (s < 0 || !hear) return s;
  const can_filter every{0, 0};
  if (::setsockopt(s, SOL_SOCKET, SO_RCVBUFFORCE, &kHearRoom, sizeof kHearRoom) != 0)
    ::setsockopt(s, SOL_SOCKET, SO_RCVBUF, &kHearRoom, sizeof kHearRoom);
  if (::setsockopt(s, SOL_SOCKET, SO_RCVTIMEO, &kConfirmationBound, sizeof kConfirmationBound) != 0 ||
      ::setsockopt(s, SOL_CAN_RAW, CAN_RAW_FILTER, &every, sizeof every) != 0) {
    ::close(s);
    return -1;
  }
  return s;
}

// A full queue (ENOBUFS) is waited out as the worker waits it out.
bool Write(int s, const canfd_frame& frame, size_t size) {
  for (;;) {
    if (::write(s, &frame, size) == static_cast<ssize_t>(size)) return true;
    if (errno != ENOBUFS && errno != EAGAIN && errno != EINTR) return false;
    pollfd p{s, POLLOUT, 0};
    ::poll(&p, 1, 10);
  }
}

bool WaitConfirmation(int s) {
  for (;;) {
    canfd_frame back{};
    iovec part{&back, sizeof back};
    msghdr message{};
    message.msg_iov = &part;
    message.msg_iovlen = 1;
    if (::recvmsg(s, &message, 0) < 0) {
      if (errno == EINTR) continue;
      // Not confirmed in time: the next frame goes, as the program's would.
      return errno == EAGAIN || errno == EWOULDBLOCK;
    }
    if (message.msg_flags & MSG_CONFIRM) return true;
  }
}

}  // namespace

int main(int argc, char** argv) {
  if ((argc != 4 && argc != 5) || (std::strcmp(argv[2], "classic") != 0 && std::strcmp(argv[2], "fd") != 0) ||
      (argc == 5 && std::strcmp(argv[4], "hear") != 0)) {
    std::fprintf(stderr, "usage: %s IFACE classic|fd SECONDS [hear]\n", argv[0]);
    return 2;
  }
  const bool fd = std::strcmp(argv[2], "fd") == 0;
  const int s = OpenSocket(argv[1], fd, argc == 5);
  if (s < 0) {
    std::fprintf(stderr, "%s: %s: %s\n", argv[0], argv[1], std::strerror(errno));
    return 1;
  }
  canfd_frame frame{};
  frame.can_id = kId;
  frame.len = fd ? 64 : 8;
  frame.flags = fd ? CANFD_BRS : 0;
  for (int i = 0; i < frame.len; ++i) frame.data[i] = static_cast<__u8>(i);
  const size_t size = fd ? CANFD_MTU : CAN_MTU;

  using Clock = std::chrono::steady_clock;
  const auto start = Clock::now();
  const auto end = start + std::chrono::duration<double>(std::atof(argv[3]));
  long frames = 0;
  // The clock is read once every 256 frames, so that the loop is the two
  // system calls a frame and nearly nothing besides.
  while ((frames & 255) != 0 || Clock::now() < end) {
    if (!Write(s, frame, size) || !WaitConfirmation(s)) {
      std::fprintf(stderr, "%s: %s\n", argv[0], std::strerror(errno));
      return 1;
    }
    ++frames;
  }
  const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
  std::printf("frames %ld seconds %.3f\n", frames, seconds);
  return 0;
}
