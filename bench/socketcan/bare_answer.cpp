// The bare answering loop that the reaction figures of bench/run are read
// against: read a frame from a CAN_RAW socket that takes only the trigger
// (7DFh, data 02 01), write the answer (7E8h, eight bytes), again.  This is
// the least a program can do that answers every trigger it hears.  Runs in
// the guest kernel until it is ended:
//   pellarin-bare-answer IFACE
// prints "answered N" when it ends (SIGTERM).
#include <linux/can.h>
#include <linux/can/raw.h>
#include <net/if.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "raw_socket.h"

namespace {

constexpr canid_t kTrigger = 0x7DF;
constexpr canid_t kAnswer = 0x7E8;

volatile sig_atomic_t ended = 0;

void End(int) { ended = 1; }

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s IFACE\n", argv[0]);
    return 2;
  }
  const int s = OpenRawSocket(argv[1], kTrigger);
  if (s < 0) {
    std::fprintf(stderr, "%s: %s: %s\n", argv[0], argv[1], std::strerror(errno));
    return 1;
  }
  struct sigaction end {};
  end.sa_handler = End;  // no SA_RESTART: the read returns
  ::sigaction(SIGTERM, &end, nullptr);
  can_frame answer{};
  answer.can_id = kAnswer;
  answer.can_dlc = 8;
  const unsigned char bytes[8] = {0x06, 0x41, 0x00, 0xBE, 0x3F, 0xA8, 0x13, 0x00};
  std::memcpy(answer.data, bytes, sizeof bytes);
  long answered = 0;
  while (!ended) {
    can_frame heard{};
    if (::read(s, &heard, sizeof heard) != static_cast<ssize_t>(sizeof heard)) {
      if (errno == EINTR) continue;
      break;
    }
    if (heard.can_dlc < 2 || heard.data[0] != 0x02 || heard.data[1] != 0x01) continue;
    if (::write(s, &answer, sizeof answer) == static_cast<ssize_t>(sizeof answer)) ++answered;
  }
  std::printf("answered %ld\n", answered);
  return 0;
}
