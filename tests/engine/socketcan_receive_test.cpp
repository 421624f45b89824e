// What a SocketCAN run makes of the frames its sockets bring, on this
// machine, where the kernel may have no CAN at all: a frame read as the bus
// view carries it (whose, its kind and marks, its time), an error frame
// and the controller's state it tells, the control messages beside a frame,
// and frames read several at a time in their order.  The sockets
// themselves are tested in a guest kernel (tests/guest).

#include <gtest/gtest.h>
#include <linux/can/error.h>
#include <linux/can/netlink.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>
#include <ctime>

#include "can_bus_frame.h"
#include "can_frame_batch.h"
#include "can_receive.h"

namespace {

TRawFrame Classic(canid_t id, std::initializer_list<uint8_t> data) {
  TRawFrame raw;
  raw.Frame.can_id = id;
  raw.Frame.len = static_cast<uint8_t>(data.size());
  std::copy(data.begin(), data.end(), raw.Frame.data);
  return raw;
}

TRawFrame Fd(canid_t id, uint8_t flags, uint8_t length) {
  TRawFrame raw;
  raw.Fd = true;
  raw.Frame.can_id = id;
  raw.Frame.flags = flags;
  raw.Frame.len = length;
  for (uint8_t i = 0; i < length; ++i) raw.Frame.data[i] = i;
  return raw;
}

TEST(SocketCanBusFrame, WhoseAFrameIsComesFromTheKernelsFlags) {
  const struct {
    const char* name;
    int flags;
    TBusDirection direction;
    bool local;
  } cases[] = {
      {"another node's", 0, TBusDirection::Rx, false},
      {"another program's of this machine", MSG_DONTROUTE, TBusDirection::Rx, true},
      {"this socket's own, sent (the kernel sets both)", MSG_CONFIRM | MSG_DONTROUTE, TBusDirection::Tx, false},
  };
  for (const auto& c : cases) {
    const TBusFrame seen = BusFrameOf(Classic(0x123, {0x11, 0x22}), c.flags, 1700000000123456789);
    EXPECT_EQ(seen.Direction, c.direction) << c.name;
    EXPECT_EQ((seen.Marks & kBusLocal) != 0, c.local) << c.name;
    EXPECT_EQ(seen.Marks & kBusStamped, kBusStamped) << c.name;
    EXPECT_EQ(seen.WallNs, 1700000000123456789) << c.name;
    EXPECT_EQ(seen.Frame.CanId, 0x123u);
    EXPECT_EQ(seen.Frame.Length, 2);
    EXPECT_EQ(seen.Frame.Data[1], 0x22);
  }
}

TEST(SocketCanBusFrame, EachKindWithItsMarks) {
  // 29-bit: bit 31, as slots carry it.
  const TBusFrame extended = BusFrameOf(Classic(0x12345 | CAN_EFF_FLAG, {1}), 0, 1);
  EXPECT_EQ(extended.Frame.CanId, 0x80012345u);
  // An 11-bit identifier is its 11 bits, whatever else the word holds.
  EXPECT_EQ(BusFrameOf(Classic(0x7FF, {}), 0, 1).Frame.CanId, 0x7FFu);

  // A remote frame asks for its length and carries nothing.
  TRawFrame remote = Classic(0x321 | CAN_RTR_FLAG, {});
  remote.Frame.len = 5;
  remote.Frame.data[0] = 0xEE;
  const TBusFrame asked = BusFrameOf(remote, 0, 1);
  EXPECT_EQ(asked.Marks & kBusRemote, kBusRemote);
  EXPECT_EQ(asked.Frame.Length, 5);
  EXPECT_EQ(asked.Frame.Data[0], 0);
  EXPECT_EQ(asked.Frame.CanId, 0x321u);

  const TBusFrame brs = BusFrameOf(Fd(0x1A0, CANFD_BRS | CANFD_FDF, 64), 0, 1);
  EXPECT_TRUE(brs.Frame.Fd);
  EXPECT_TRUE(brs.Frame.Brs);
  EXPECT_EQ(brs.Marks & kBusEsi, 0);
  EXPECT_EQ(brs.Frame.Length, 64);
  EXPECT_EQ(brs.Frame.Data[63], 63);
  const TBusFrame esi = BusFrameOf(Fd(0x1A1, CANFD_ESI, 12), 0, 1);
  EXPECT_FALSE(esi.Frame.Brs);
  EXPECT_EQ(esi.Marks & kBusEsi, kBusEsi);
  EXPECT_EQ(esi.Frame.Length, 12);

  // A length no frame of its kind can have is cut to the kind's longest.
  TRawFrame tooLong = Classic(0x100, {});
  tooLong.Frame.len = 15;
  EXPECT_EQ(BusFrameOf(tooLong, 0, 1).Frame.Length, 8);
}

TEST(SocketCanBusFrame, WithoutTheKernelsStampTheHostsTimeOfReading) {
  timespec before{};
  clock_gettime(CLOCK_REALTIME, &before);
  const TBusFrame seen = BusFrameOf(Classic(0x100, {}), 0, 0);
  EXPECT_EQ(seen.Marks & kBusStamped, 0);
  EXPECT_GE(seen.WallNs, int64_t{before.tv_sec} * 1000000000LL + before.tv_nsec);
  EXPECT_LT(seen.WallNs - (int64_t{before.tv_sec} * 1000000000LL + before.tv_nsec), 60 * 1000000000LL);
}

can_frame ErrorFrame(canid_t classes, std::initializer_list<std::pair<int, uint8_t>> bytes) {
  can_frame f{};
  f.can_id = CAN_ERR_FLAG | classes;
  f.len = CAN_ERR_DLC;
  for (const auto& [at, value] : bytes) f.data[at] = value;
  return f;
}

TEST(SocketCanBusFrame, AnErrorFrameKeepsItsClassesAndBytesAndTellsTheControllersState) {
  const can_frame passive = ErrorFrame(CAN_ERR_CRTL | CAN_ERR_CNT, {{1, CAN_ERR_CRTL_TX_PASSIVE}, {6, 128}, {7, 3}});
  const TBusFrame seen = ErrorBusFrameOf(passive, 5);
  EXPECT_EQ(seen.Marks, kBusError | kBusStamped);
  EXPECT_EQ(seen.ErrorClass, CAN_ERR_CRTL | CAN_ERR_CNT);
  EXPECT_EQ(seen.Frame.Length, 8);
  EXPECT_EQ(seen.Frame.Data[6], 128);
  EXPECT_EQ(seen.Direction, TBusDirection::Rx);

  const struct {
    const char* name;
    can_frame frame;
    std::optional<TControllerState> state;
  } cases[] = {
      {"passive", passive, TControllerState::ErrorPassive},
      {"warning", ErrorFrame(CAN_ERR_CRTL, {{1, CAN_ERR_CRTL_RX_WARNING}}), TControllerState::ErrorWarning},
      {"active again", ErrorFrame(CAN_ERR_CRTL, {{1, CAN_ERR_CRTL_ACTIVE}}), TControllerState::ErrorActive},
      {"bus-off, whatever else", ErrorFrame(CAN_ERR_BUSOFF | CAN_ERR_CRTL, {{1, CAN_ERR_CRTL_TX_WARNING}}),
       TControllerState::BusOff},
      {"restarted", ErrorFrame(CAN_ERR_RESTARTED, {}), TControllerState::ErrorActive},
      {"an overflow says nothing of the state", ErrorFrame(CAN_ERR_CRTL, {{1, CAN_ERR_CRTL_RX_OVERFLOW}}),
       std::nullopt},
      {"nor does a missing acknowledgement", ErrorFrame(CAN_ERR_ACK, {}), std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(StateOfErrorFrame(c.frame), c.state) << c.name;

  EXPECT_EQ(StateOfLink(CAN_STATE_ERROR_ACTIVE), TControllerState::ErrorActive);
  EXPECT_EQ(StateOfLink(CAN_STATE_BUS_OFF), TControllerState::BusOff);
  EXPECT_EQ(StateOfLink(CAN_STATE_SLEEPING), TControllerState::Stopped);
  EXPECT_EQ(StateOfLink(99), TControllerState::Unknown);
}

// A received message's control part as the kernel writes it.
struct TControlled {
  msghdr Message{};
  alignas(cmsghdr) unsigned char Bytes[256] = {};
  std::size_t Used = 0;

  template <typename T>
  void Add(int type, const T& value) {
    auto* c = reinterpret_cast<cmsghdr*>(Bytes + Used);
    c->cmsg_level = SOL_SOCKET;
    c->cmsg_type = type;
    c->cmsg_len = CMSG_LEN(sizeof value);
    std::memcpy(CMSG_DATA(c), &value, sizeof value);
    Used += CMSG_SPACE(sizeof value);
    Message.msg_control = Bytes;
    Message.msg_controllen = Used;
  }
};

TEST(SocketCanFrameMeta, TheStampAndTheDropsAreReadFromTheControlMessages) {
  TControlled both;
  both.Add(SCM_TIMESTAMPNS, timespec{1700000000, 123456789});
  both.Add(SO_RXQ_OVFL, uint32_t{42});
  TFrameMeta meta;
  meta.Take(both.Message);
  EXPECT_EQ(meta.WallNs, 1700000000123456789);
  EXPECT_EQ(meta.Drops, 42u);

  // The kernel says drops only once there are some; a frame of a socket
  // that asked for nothing carries neither.
  TControlled stampOnly;
  stampOnly.Add(SCM_TIMESTAMPNS, timespec{1, 2});
  meta.Take(stampOnly.Message);
  EXPECT_EQ(meta.WallNs, 1000000002);
  EXPECT_EQ(meta.Drops, 0u);
  msghdr none{};
  meta.Take(none);
  EXPECT_EQ(meta.WallNs, 0);
  EXPECT_EQ(meta.Drops, 0u);
}

// Datagrams through a pair of local sockets stand in for a CAN socket's
// frames: each as long as the frame of its kind.
TEST(SocketCanFrameBatch, ReadsSeveralFramesInTheirOrderAndLeavesAsideWhatIsNoFrame) {
  int pair[2];
  ASSERT_EQ(::socketpair(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0, pair), 0);
  const int reader = pair[0], writer = pair[1];
  const int count = TFrameBatch::kSize + 5;
  for (int i = 0; i < count; ++i) {
    TRawFrame raw = i % 3 == 2 ? Fd(static_cast<canid_t>(i), CANFD_BRS, 16) : Classic(static_cast<canid_t>(i), {1});
    if (i == 4) {
      ASSERT_EQ(::send(writer, "odd", 3, 0), 3);
    }
    ASSERT_EQ(::send(writer, &raw.Frame, raw.Size(), 0), static_cast<ssize_t>(raw.Size()));
  }
  auto batch = std::make_unique<TFrameBatch>();
  std::vector<canid_t> ids;
  std::vector<bool> fds;
  for (int reads = 0; reads < 10; ++reads) {
    const int got = batch->Read(reader, reads % 2 == 0);
    ASSERT_GE(got, 0);
    if (got == 0) break;
    for (; !batch->Empty(); batch->Take()) {
      ids.push_back(batch->Frame().Frame.can_id);
      fds.push_back(batch->Frame().Fd);
      EXPECT_EQ(batch->Flags() & MSG_CONFIRM, 0);
    }
  }
  ASSERT_EQ(ids.size(), static_cast<std::size_t>(count));
  for (int i = 0; i < count; ++i) {
    EXPECT_EQ(ids[i], static_cast<canid_t>(i));
    EXPECT_EQ(fds[i], i % 3 == 2) << i;
  }
  EXPECT_EQ(batch->Read(reader, true), 0) << "nothing waits";
  ::close(reader);
  ::close(writer);
}

}  // namespace
