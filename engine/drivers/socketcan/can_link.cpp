#include "can_link.h"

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
#include <functional>
#include <vector>

#include "link_message.h"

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
      case IFLA_CAN_DATA_BITTIMING: Take(a, link.DataBitTiming); break;
      case IFLA_CAN_DATA_BITTIMING_CONST: link.HasDataBitTimingConst = true; break;
      case IFLA_CAN_BERR_COUNTER: link.HasErrorCounters = Take(a, link.ErrorCounters); break;
      case IFLA_CAN_CTRLMODE: {
        can_ctrlmode mode{};
        if (Take(a, mode)) link.CtrlMode = mode.flags;
        break;
      }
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

int LinkIndex(const std::string& name) { return static_cast<int>(if_nametoindex(name.c_str())); }

// Sends the request and reads the kernel's answers up to its
// acknowledgement, handing every other message to take; 0, or the errno
// the kernel (or the socket) answered with.
int Talk(TLinkMessage& request, const std::function<void(const nlmsghdr&)>& take) {
  TFd fd(::socket(AF_NETLINK, SOCK_RAW | SOCK_CLOEXEC, NETLINK_ROUTE));
  if (fd.Get() < 0) return errno;
  const std::vector<char>& bytes = request.Bytes();
  if (::send(fd.Get(), bytes.data(), bytes.size(), 0) < 0) return errno;
  std::vector<char> reply(kReplySize);
  for (;;) {
    const ssize_t got = ::recv(fd.Get(), reply.data(), reply.size(), 0);
    if (got < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    // The messages one after another, each whole within what came.
    const std::size_t size = static_cast<std::size_t>(got);
    for (std::size_t at = 0; at + sizeof(nlmsghdr) <= size;) {
      const auto* h = reinterpret_cast<const nlmsghdr*>(reply.data() + at);
      if (h->nlmsg_len < sizeof(nlmsghdr) || h->nlmsg_len > size - at) break;
      if (h->nlmsg_type == NLMSG_ERROR) {
        if (h->nlmsg_len < NLMSG_LENGTH(sizeof(nlmsgerr))) return EIO;
        return -static_cast<const nlmsgerr*>(NLMSG_DATA(h))->error;
      }
      take(*h);
      at += NLMSG_ALIGN(h->nlmsg_len);
    }
  }
}

// `ip link set NAME up` or `down`.
int SetLinkUp(const std::string& name, bool up) {
  const int index = LinkIndex(name);
  if (index == 0) return ENODEV;
  TLinkMessage request(RTM_NEWLINK, NLM_F_REQUEST | NLM_F_ACK, index, up ? IFF_UP : 0, IFF_UP);
  return Talk(request, [](const nlmsghdr&) {});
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
  for (const rtattr* a = IFLA_RTA(info); RTA_OK(a, left); a = RTA_NEXT(a, left)) {
    if (a->rta_type == IFLA_LINKINFO) TakeLinkInfo(a, link);
    else if (a->rta_type == IFLA_MTU) Take(a, link.Mtu);
  }
  return true;
}

int ReadCanLink(const std::string& name, TCanLink& link) {
  const int index = LinkIndex(name);
  if (index == 0) return ENODEV;
  bool found = false;
  TLinkMessage request(RTM_GETLINK, NLM_F_REQUEST | NLM_F_ACK, index);
  const int error = Talk(request, [&](const nlmsghdr& reply) {
    found = found || ParseLinkMessage(&reply, reply.nlmsg_len, link);
  });
  return error != 0 ? error : found ? 0 : EIO;
}

namespace {

// A timing read from the kernel, to be given back: as quanta the kernel
// takes the segments as they are (with a rate beside them it would refuse
// the pair); else by its rate.
can_bittiming AsFound(const can_bittiming& found, bool asQuanta) {
  can_bittiming timing{};
  if (asQuanta && found.tq != 0) {
    timing = found;
    timing.bitrate = 0;
    timing.sample_point = 0;
  } else {
    timing.bitrate = found.bitrate;
  }
  return timing;
}

}  // namespace

TCanTiming RateTiming(uint32_t bitRate, uint32_t samplePermille, uint32_t sjw, uint32_t dataBitRate,
                      uint32_t dataSamplePermille) {
  TCanTiming timing;
  timing.Nominal.bitrate = bitRate;
  timing.Nominal.sample_point = samplePermille;
  timing.Nominal.sjw = sjw;
  if (dataBitRate != 0) {
    timing.SetsFd = timing.Fd = true;
    timing.Data.bitrate = dataBitRate;
    timing.Data.sample_point = dataSamplePermille;
  }
  return timing;
}

TCanTiming FoundTiming(const TCanLink& found, bool fdChanged) {
  TCanTiming timing;
  timing.Nominal = AsFound(found.BitTiming, found.HasBitTimingConst);
  timing.SetsFd = fdChanged;
  timing.Fd = found.FdOn();
  if (timing.Fd) timing.Data = AsFound(found.DataBitTiming, found.HasDataBitTimingConst);
  return timing;
}

void PutCanTiming(TLinkMessage& request, const TCanTiming& timing) {
  const std::size_t info = request.Open(IFLA_LINKINFO);
  request.PutString(IFLA_INFO_KIND, "can");
  const std::size_t data = request.Open(IFLA_INFO_DATA);
  // The kernel takes the control mode first: FD on before the data
  // timing that needs it.
  if (timing.SetsFd) request.PutValue(IFLA_CAN_CTRLMODE, can_ctrlmode{CAN_CTRLMODE_FD, timing.Fd ? CAN_CTRLMODE_FD : 0u});
  if (timing.Nominal.bitrate != 0 || timing.Nominal.tq != 0) request.PutValue(IFLA_CAN_BITTIMING, timing.Nominal);
  // The kernel takes a data timing only beside FD turned on in the same
  // message.
  if (timing.SetsFd && timing.Fd && (timing.Data.bitrate != 0 || timing.Data.tq != 0))
    request.PutValue(IFLA_CAN_DATA_BITTIMING, timing.Data);
  request.Close(data);
  request.Close(info);
}

int SetCanTiming(const std::string& name, const TCanTiming& timing) {
  const int index = LinkIndex(name);
  if (index == 0) return ENODEV;
  TLinkMessage request(RTM_NEWLINK, NLM_F_REQUEST | NLM_F_ACK, index);
  PutCanTiming(request, timing);
  return Talk(request, [](const nlmsghdr&) {});
}

int StartCanLink(const std::string& name) { return SetLinkUp(name, true); }

int StopCanLink(const std::string& name) { return SetLinkUp(name, false); }

bool MayConfigureLinks() {
  __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
  __user_cap_data_struct data[_LINUX_CAPABILITY_U32S_3] = {};
  if (::syscall(SYS_capget, &header, data) != 0) return false;
  return (data[CAP_NET_ADMIN / 32].effective & (1u << (CAP_NET_ADMIN % 32))) != 0;
}
