#include "can_link.h"

#include <libsocketcan.h>
#include <linux/capability.h>
#include <linux/if_link.h>
#include <linux/netlink.h>
#include <linux/rtnetlink.h>
#include <net/if.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

namespace {

// A link message with its statistics is a few KiB.
constexpr std::size_t kReplySize = 32 * 1024;

class TFd {
 public:
  explicit TFd(int fd) : fd_(fd) {}
  ~TFd() {
    if (fd_ >= 0) ::close(fd_);
  }
  TFd(const TFd&) = delete;
  TFd& operator=(const TFd&) = delete;
  int Get() const { return fd_; }

 private:
  int fd_;
};

template <typename T>
bool Take(const rtattr* a, T& into) {
  if (RTA_PAYLOAD(a) < sizeof(T)) return false;
  std::memcpy(&into, RTA_DATA(a), sizeof(T));
  return true;
}

void TakeCanData(const rtattr* data, TCanLink& link) {
  int left = static_cast<int>(RTA_PAYLOAD(data));
  for (const rtattr* a = static_cast<const rtattr*>(RTA_DATA(data)); RTA_OK(a, left); a = RTA_NEXT(a, left)) {
    switch (a->rta_type) {
      case IFLA_CAN_BITTIMING: Take(a, link.BitTiming); break;
      case IFLA_CAN_BITTIMING_CONST: link.HasBitTimingConst = true; break;
      case IFLA_CAN_STATE: Take(a, link.State); break;
      case IFLA_CAN_RESTART_MS: Take(a, link.RestartMs); break;
      default: break;
    }
  }
}

void TakeLinkInfo(const rtattr* info, TCanLink& link) {
  int left = static_cast<int>(RTA_PAYLOAD(info));
  for (const rtattr* a = static_cast<const rtattr*>(RTA_DATA(info)); RTA_OK(a, left); a = RTA_NEXT(a, left)) {
    if (a->rta_type == IFLA_INFO_KIND)
      link.Kind.assign(static_cast<const char*>(RTA_DATA(a)), strnlen(static_cast<const char*>(RTA_DATA(a)), RTA_PAYLOAD(a)));
    else if (a->rta_type == IFLA_INFO_DATA)
      TakeCanData(a, link);
  }
}

// libsocketcan's calls give -1 with errno set (mostly); never 0 for a
// failure.
int Result(int rc) {
  if (rc == 0) return 0;
  return errno != 0 ? errno : EIO;
}

}  // namespace

uint32_t TCanLink::QuantaPerBit() const {
  if (BitTiming.tq == 0) return 0;
  return 1 + BitTiming.prop_seg + BitTiming.phase_seg1 + BitTiming.phase_seg2;
}

bool ParseLinkMessage(const void* message, std::size_t length, TCanLink& link) {
  const auto* header = static_cast<const nlmsghdr*>(message);
  if (length < NLMSG_LENGTH(sizeof(ifinfomsg)) || header->nlmsg_len > length || header->nlmsg_type != RTM_NEWLINK)
    return false;
  const auto* info = static_cast<const ifinfomsg*>(NLMSG_DATA(header));
  link = TCanLink{};
  link.Up = (info->ifi_flags & IFF_UP) != 0;
  int left = static_cast<int>(IFLA_PAYLOAD(header));
  for (const rtattr* a = IFLA_RTA(info); RTA_OK(a, left); a = RTA_NEXT(a, left))
    if (a->rta_type == IFLA_LINKINFO) TakeLinkInfo(a, link);
  return true;
}

int ReadCanLink(const std::string& name, TCanLink& link) {
  const unsigned index = if_nametoindex(name.c_str());
  if (index == 0) return errno == ENXIO || errno == 0 ? ENODEV : errno;
  TFd fd(::socket(AF_NETLINK, SOCK_RAW | SOCK_CLOEXEC, NETLINK_ROUTE));
  if (fd.Get() < 0) return errno;
  struct {
    nlmsghdr Header;
    ifinfomsg Info;
  } request{};
  request.Header.nlmsg_len = NLMSG_LENGTH(sizeof(ifinfomsg));
  request.Header.nlmsg_type = RTM_GETLINK;
  request.Header.nlmsg_flags = NLM_F_REQUEST;
  request.Header.nlmsg_seq = 1;
  request.Info.ifi_family = AF_UNSPEC;
  request.Info.ifi_index = static_cast<int>(index);
  if (::send(fd.Get(), &request, request.Header.nlmsg_len, 0) < 0) return errno;

  std::vector<char> reply(kReplySize);
  for (;;) {
    const ssize_t got = ::recv(fd.Get(), reply.data(), reply.size(), 0);
    if (got < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    int left = static_cast<int>(got);
    for (auto* h = reinterpret_cast<nlmsghdr*>(reply.data()); NLMSG_OK(h, left); h = NLMSG_NEXT(h, left)) {
      if (h->nlmsg_type == NLMSG_ERROR) {
        const auto* e = static_cast<const nlmsgerr*>(NLMSG_DATA(h));
        return e->error != 0 ? -e->error : EIO;
      }
      if (ParseLinkMessage(h, h->nlmsg_len, link)) return 0;
    }
  }
}

int SetCanBitTiming(const std::string& name, uint32_t bitRate, uint32_t samplePermille, uint32_t sjw) {
  can_bittiming timing{};
  timing.bitrate = bitRate;
  timing.sample_point = samplePermille;
  timing.sjw = sjw;
  errno = 0;
  return Result(can_set_bittiming(name.c_str(), &timing));
}

int RestoreCanBitTiming(const std::string& name, const TCanLink& found) {
  can_bittiming timing{};
  if (found.HasBitTimingConst && found.BitTiming.tq != 0) {
    // Given as quanta the kernel takes the segments as they are; given
    // with a rate beside them it would refuse the pair.
    timing = found.BitTiming;
    timing.bitrate = 0;
    timing.sample_point = 0;
  } else {
    timing.bitrate = found.BitTiming.bitrate;
  }
  errno = 0;
  return Result(can_set_bittiming(name.c_str(), &timing));
}

int StartCanLink(const std::string& name) {
  errno = 0;
  return Result(can_do_start(name.c_str()));
}

int StopCanLink(const std::string& name) {
  errno = 0;
  return Result(can_do_stop(name.c_str()));
}

bool MayConfigureLinks() {
  __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
  __user_cap_data_struct data[_LINUX_CAPABILITY_U32S_3] = {};
  if (::syscall(SYS_capget, &header, data) != 0) return false;
  return (data[CAP_NET_ADMIN / 32].effective & (1u << (CAP_NET_ADMIN % 32))) != 0;
}
