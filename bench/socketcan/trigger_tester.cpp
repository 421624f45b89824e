// The tester of the reaction figures: sends the trigger (7DFh, 02 01),
// waits for its answer (7E8h), rests a little, again, as many times as
// asked.  It paces the triggers by their answers so that none waits behind
// another; the times are a witness's (candump -L beside it: the kernel's
// time stamps of each trigger and each answer).  Runs in the guest:
//   pellarin-trigger-tester IFACE COUNT
// prints "triggers N answered M" and ends with 1 when an answer failed to
// come within a second.
#include <linux/can.h>
#include <linux/can/raw.h>
#include <net/if.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "raw_socket.h"

namespace {

constexpr canid_t kTrigger = 0x7DF;
constexpr canid_t kAnswer = 0x7E8;

bool AnswerWithin(int s, int ms) {
  for (;;) {
    pollfd p{s, POLLIN, 0};
    const int ready = ::poll(&p, 1, ms);
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0) return false;
    can_frame heard{};
    if (::read(s, &heard, sizeof heard) == static_cast<ssize_t>(sizeof heard) && heard.can_id == kAnswer) return true;
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3 || std::atoi(argv[2]) <= 0) {
    std::fprintf(stderr, "usage: %s IFACE COUNT\n", argv[0]);
    return 2;
  }
  const int s = OpenRawSocket(argv[1], kAnswer);
  if (s < 0) {
    std::fprintf(stderr, "%s: %s: %s\n", argv[0], argv[1], std::strerror(errno));
    return 1;
  }
  can_frame trigger{};
  trigger.can_id = kTrigger;
  trigger.can_dlc = 8;
  trigger.data[0] = 0x02;
  trigger.data[1] = 0x01;
  const int count = std::atoi(argv[2]);
  int answered = 0;
  unsigned seed = 1;
  for (int i = 0; i < count; ++i) {
    if (::write(s, &trigger, sizeof trigger) != static_cast<ssize_t>(sizeof trigger)) {
      std::fprintf(stderr, "%s: %s\n", argv[0], std::strerror(errno));
      return 1;
    }
    if (AnswerWithin(s, 1000)) ++answered;
    // 2 to 5 ms of rest, so that the answerer is asleep when the next comes
    // and the triggers fall at no fixed phase of a periodic schedule.
    seed = seed * 1103515245u + 12345u;
    const timespec rest{0, static_cast<long>(2000000 + (seed >> 8) % 3000000)};
    ::nanosleep(&rest, nullptr);
  }
  std::printf("triggers %d answered %d\n", count, answered);
  return answered == count ? 0 : 1;
}
