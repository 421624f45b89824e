#include "can_receive.h"

#include <cstring>

void TFrameMeta::Take(const msghdr& message) {
  WallNs = 0;
  Drops = 0;
  // A cut control buffer still holds whole messages up to the cut.
  for (const cmsghdr* c = CMSG_FIRSTHDR(&message); c != nullptr;
       c = CMSG_NXTHDR(const_cast<msghdr*>(&message), const_cast<cmsghdr*>(c))) {
    if (c->cmsg_level != SOL_SOCKET) continue;
    const std::size_t size = c->cmsg_len - CMSG_LEN(0);
    if (c->cmsg_type == SCM_TIMESTAMPNS) {
      if (size == 2 * sizeof(int64_t)) {
        int64_t stamp[2];
        std::memcpy(stamp, CMSG_DATA(c), sizeof stamp);
        WallNs = stamp[0] * 1000000000LL + stamp[1];
      } else if (size == 2 * sizeof(int32_t)) {
        int32_t stamp[2];
        std::memcpy(stamp, CMSG_DATA(c), sizeof stamp);
        WallNs = int64_t{stamp[0]} * 1000000000LL + stamp[1];
      }
    } else if (c->cmsg_type == SO_RXQ_OVFL && size >= sizeof(uint32_t)) {
      std::memcpy(&Drops, CMSG_DATA(c), sizeof Drops);
    }
  }
}
