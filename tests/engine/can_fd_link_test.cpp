// CAN FD on a SocketCAN interface: the frames as the socket carries them
// and the matching of their confirmations, the bit timing asked of the
// kernel and given back, what a run decides from the link it finds, and
// the texts that tell the operator how to mend the link.

#include <gtest/gtest.h>
#include <linux/if_link.h>
#include <linux/netlink.h>
#include <linux/rtnetlink.h>
#include <net/if.h>

#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "can_fd_start.h"
#include "can_link.h"
#include "can_link_restore.h"
#include "can_setup.h"
#include "can_socket.h"
#include "link_error.h"
#include "link_message.h"

namespace {

// Checks the way of CAN FD frames to the socket and of link states to the operator's texts, on
// made-up values instead of a live bus. Wire gives frames with a known data pattern, which
// MakeCanFrame turns into the socket's form for the padding and matching tests. The timing tests
// have PutCanTiming write a netlink request and read it back through CanAttributes, Types and As,
// so both order and content are compared. Link and FoundController supply the link states from
// which setup decisions, refusals and put-back commands are worked out.
TCanFrame Wire(uint32_t canId, uint8_t length, bool fd, bool brs = false) {
  TCanFrame wire;
  wire.CanId = canId;
  wire.Length = length;
  wire.Fd = fd;
  wire.Brs = brs;
  // Each byte tells its own place, so a shifted or cut copy shows: byte 12 is ACh and byte 63, the
  // last a CAN FD frame can have, is DFh.
  for (uint8_t i = 0; i < length; ++i) wire.Data[i] = static_cast<uint8_t>(0xA0 + i);
  return wire;
}

// CAN FD knows no length between 12 and 16, so 13 bytes go out as 16. The three added bytes must
// be 0, not leftovers, because the receiver gets them as data.
TEST(CanFdSocketFrame, AnFdFrameCarriesItsFlagAndAnOddLengthIsPaddedWithZeros) {
  const TRawFrame fd = MakeCanFrame(Wire(0x1A0, 13, true, true));
  EXPECT_TRUE(fd.Fd);
  EXPECT_EQ(fd.Size(), CANFD_MTU);
  EXPECT_EQ(fd.Frame.len, 16);
  EXPECT_EQ(fd.Frame.flags, CANFD_BRS);
  EXPECT_EQ(fd.Frame.data[12], 0xAC);
  for (int i = 13; i < 16; ++i) EXPECT_EQ(fd.Frame.data[i], 0) << i;
  EXPECT_EQ(CanFrameText(fd), "1A0 [16] FD+BRS A0 A1 A2 A3 A4 A5 A6 A7 A8 A9 AA AB AC 00 00 00 ");

  const TRawFrame wide = MakeCanFrame(Wire(0x80012345, 64, true));
  // Bit 31 of CanId marks a 29-bit identifier here, and the socket's form must carry that as
  // CAN_EFF_FLAG beside the number 12345h.
  EXPECT_EQ(wide.Frame.can_id, 0x12345u | CAN_EFF_FLAG);
  EXPECT_EQ(wide.Frame.len, 64);
  EXPECT_EQ(wide.Frame.flags, 0);
  EXPECT_EQ(wide.Frame.data[63], 0xDF);

  // A classic frame stays one, also when it has no data.
  const TRawFrame classic = MakeCanFrame(Wire(0x123, 0, false));
  EXPECT_FALSE(classic.Fd);
  EXPECT_EQ(classic.Size(), CAN_MTU);
  EXPECT_EQ(CanFrameText(classic), "123 [0]");
  EXPECT_EQ(CanFrameText(MakeCanFrame(Wire(0x7FF, 2, false))), "7FF [2] A0 A1 ");
}

// Each case changes one copy of the sent frame and says whether it may still pass as its
// confirmation. Too loose a match would confirm a frame somebody else sent; too strict a one would
// miss the echo of our own.
TEST(CanFdSocketFrame, AConfirmationMatchesOnlyTheSameKindIdentifierLengthFlagsAndData) {
  const TRawFrame sent = MakeCanFrame(Wire(0x100, 12, true, true));
  struct TCase {
    const char* Name;
    void (*Change)(TRawFrame&);
    bool Same;
  };
  // The frame has 12 bytes, so data[11] is the last that counts and data[12] is past the end: a
  // change in the first breaks the match, in the second it does not. Of the flags, CANFD_FDF is
  // ignored, while BRS and ESI are compared.
  const TCase cases[] = {
      {"itself", [](TRawFrame&) {}, true},
      {"the kernel's FD mark added", [](TRawFrame& f) { f.Frame.flags |= CANFD_FDF; }, true},
      {"without bit-rate switch", [](TRawFrame& f) { f.Frame.flags = 0; }, false},
      {"with the error state flag", [](TRawFrame& f) { f.Frame.flags |= CANFD_ESI; }, false},
      {"classic, its first bytes alike", [](TRawFrame& f) { f.Fd = false; f.Frame.len = 8; }, false},
      {"another identifier", [](TRawFrame& f) { f.Frame.can_id = 0x101; }, false},
      {"29-bit of the same number", [](TRawFrame& f) { f.Frame.can_id |= CAN_EFF_FLAG; }, false},
      {"another length", [](TRawFrame& f) { f.Frame.len = 16; }, false},
      {"its last byte other", [](TRawFrame& f) { f.Frame.data[11] ^= 1; }, false},
      {"a byte beyond its length other", [](TRawFrame& f) { f.Frame.data[12] = 0x55; }, true},
  };
  for (const TCase& c : cases) {
    TRawFrame back = sent;
    c.Change(back);
    EXPECT_EQ(SameFrame(sent, back), c.Same) << c.Name;
    // Compared both ways round, so that a check made on one side only, such as taking the length
    // or kind from the first frame, is found.
    EXPECT_EQ(SameFrame(back, sent), c.Same) << c.Name;
  }
  // Classic frames carry no flags to compare: the padding byte is not one.
  TRawFrame classic = MakeCanFrame(Wire(0x100, 8, false));
  TRawFrame back = classic;
  back.Frame.flags = 0x5A;
  EXPECT_TRUE(SameFrame(classic, back));
}

// The attributes of IFLA_INFO_DATA in a request, in order, each as bytes.
std::vector<std::pair<uint16_t, std::vector<char>>> CanAttributes(TLinkMessage& request) {
  const std::vector<char>& bytes = request.Bytes();
  const auto* header = reinterpret_cast<const nlmsghdr*>(bytes.data());
  const auto* info = static_cast<const ifinfomsg*>(NLMSG_DATA(header));
  std::vector<std::pair<uint16_t, std::vector<char>>> found;
  // RTA_NEXT takes the aligned size of each attribute off the count it is given, so every level of
  // nesting needs a count of its own. RTA_OK ends the walk when the rest is too short for another
  // attribute.
  int left = static_cast<int>(IFLA_PAYLOAD(header));
  for (const rtattr* a = IFLA_RTA(info); RTA_OK(a, left); a = RTA_NEXT(a, left)) {
    if (a->rta_type != IFLA_LINKINFO) continue;
    int infoLeft = static_cast<int>(RTA_PAYLOAD(a));
    for (const rtattr* i = static_cast<const rtattr*>(RTA_DATA(a)); RTA_OK(i, infoLeft); i = RTA_NEXT(i, infoLeft)) {
      if (i->rta_type == IFLA_INFO_KIND) {
        EXPECT_STREQ(static_cast<const char*>(RTA_DATA(i)), "can");
      }
      if (i->rta_type != IFLA_INFO_DATA) continue;
      int dataLeft = static_cast<int>(RTA_PAYLOAD(i));
      for (const rtattr* d = static_cast<const rtattr*>(RTA_DATA(i)); RTA_OK(d, dataLeft); d = RTA_NEXT(d, dataLeft)) {
        // The payload is copied out, so the result stays valid after the request is gone.
        const char* at = static_cast<const char*>(RTA_DATA(d));
        found.emplace_back(d->rta_type, std::vector<char>(at, at + RTA_PAYLOAD(d)));
      }
    }
  }
  return found;
}

// Copies instead of casting, since the bytes need not be aligned for T. A wrong size fails the
// test but the function still has to return a value, so the copy is held to the shorter of the two
// and the rest stays zero.
template <typename T>
T As(const std::vector<char>& bytes) {
  T value{};
  EXPECT_EQ(bytes.size(), sizeof value);
  std::memcpy(&value, bytes.data(), std::min(bytes.size(), sizeof value));
  return value;
}

std::vector<uint16_t> Types(const std::vector<std::pair<uint16_t, std::vector<char>>>& attributes) {
  std::vector<uint16_t> types;
  for (const auto& a : attributes) types.push_back(a.first);
  return types;
}

// RateTiming takes the sample points in tenths of a percent: 800 is 80 %. The order of the
// attributes is part of what is tested, so Types is compared as a list and not as a set.
TEST(CanFdTiming, TheRunsTimingGoesInOneMessageWithFdTurnedOnFirst) {
  TLinkMessage request(RTM_NEWLINK, NLM_F_REQUEST | NLM_F_ACK, 5);
  PutCanTiming(request, RateTiming(500000, 800, 2, 2000000, 750));
  const auto attributes = CanAttributes(request);
  ASSERT_EQ(Types(attributes),
            (std::vector<uint16_t>{IFLA_CAN_CTRLMODE, IFLA_CAN_BITTIMING, IFLA_CAN_DATA_BITTIMING}));
  const auto mode = As<can_ctrlmode>(attributes[0].second);
  // The mask names the mode bits the request is about and the flags give their values; with FD
  // alone in the mask the controller's other modes are left as they are.
  EXPECT_EQ(mode.mask, uint32_t{CAN_CTRLMODE_FD});
  EXPECT_EQ(mode.flags, uint32_t{CAN_CTRLMODE_FD});
  const auto nominal = As<can_bittiming>(attributes[1].second);
  EXPECT_EQ(nominal.bitrate, 500000u);
  EXPECT_EQ(nominal.sample_point, 800u);
  EXPECT_EQ(nominal.sjw, 2u);
  const auto data = As<can_bittiming>(attributes[2].second);
  EXPECT_EQ(data.bitrate, 2000000u);
  EXPECT_EQ(data.sample_point, 750u);

  // Without a data bit rate FD is left as it is.
  TLinkMessage classic(RTM_NEWLINK, NLM_F_REQUEST | NLM_F_ACK, 5);
  PutCanTiming(classic, RateTiming(250000, 875, 0, 0, 0));
  EXPECT_EQ(Types(CanAttributes(classic)), std::vector<uint16_t>{IFLA_CAN_BITTIMING});
}

TCanLink FoundController(bool fd) {
  TCanLink link;
  link.Kind = "can";
  // Both are set whether or not FD was on, so CtrlMode and the data timing alone make the
  // difference between the two controllers.
  link.HasBitTimingConst = link.HasDataBitTimingConst = true;
  link.BitTiming = can_bittiming{500000, 875, 25, 69, 70, 20, 20, 0};
  if (fd) {
    link.CtrlMode = CAN_CTRLMODE_FD;
    // The segments fit the rate: 1 + 15 + 16 + 8 = 40 quanta of 25 ns make 1000 ns a bit, or
    // 1000000 bit/s, sampled after 32 of 40, which is 800.
    link.DataBitTiming = can_bittiming{1000000, 800, 25, 15, 16, 8, 8, 0};
  }
  return link;
}

// The second argument of FoundTiming says whether the run touched FD. If it did, the mode goes
// back even when it was off, with flags 0; if not, neither the mode nor the data timing is sent,
// though the controller was found with both.
TEST(CanFdTiming, WhatWasFoundGoesBackAsQuantaWithFdAsItWas) {
  TLinkMessage off(RTM_NEWLINK, NLM_F_REQUEST | NLM_F_ACK, 5);
  PutCanTiming(off, FoundTiming(FoundController(false), true));
  auto attributes = CanAttributes(off);
  ASSERT_EQ(Types(attributes), (std::vector<uint16_t>{IFLA_CAN_CTRLMODE, IFLA_CAN_BITTIMING}));
  EXPECT_EQ(As<can_ctrlmode>(attributes[0].second).flags, 0u);
  const auto nominal = As<can_bittiming>(attributes[1].second);
  // As quanta, with no rate beside them: the kernel takes the segments.
  EXPECT_EQ(nominal.bitrate, 0u);
  EXPECT_EQ(nominal.tq, 25u);
  EXPECT_EQ(nominal.phase_seg2, 20u);

  TLinkMessage on(RTM_NEWLINK, NLM_F_REQUEST | NLM_F_ACK, 5);
  PutCanTiming(on, FoundTiming(FoundController(true), true));
  attributes = CanAttributes(on);
  ASSERT_EQ(Types(attributes),
            (std::vector<uint16_t>{IFLA_CAN_CTRLMODE, IFLA_CAN_BITTIMING, IFLA_CAN_DATA_BITTIMING}));
  EXPECT_EQ(As<can_ctrlmode>(attributes[0].second).flags, uint32_t{CAN_CTRLMODE_FD});
  EXPECT_EQ(As<can_bittiming>(attributes[2].second).prop_seg, 15u);

  // A run that left FD alone leaves it out.
  TLinkMessage untouched(RTM_NEWLINK, NLM_F_REQUEST | NLM_F_ACK, 5);
  PutCanTiming(untouched, FoundTiming(FoundController(true), false));
  EXPECT_EQ(Types(CanAttributes(untouched)), std::vector<uint16_t>{IFLA_CAN_BITTIMING});
}

TEST(CanFdTiming, TheKernelsLinkMessageGivesMtuFdAndTheDataTiming) {
  // Built with the writer used for requests, but parsed as a message from the kernel: the nesting
  // is the same in both directions.
  TLinkMessage m(RTM_NEWLINK, 0, 7, IFF_UP);
  m.PutValue(IFLA_MTU, uint32_t{72});
  const std::size_t linkInfo = m.Open(IFLA_LINKINFO);
  m.PutString(IFLA_INFO_KIND, "can");
  const std::size_t data = m.Open(IFLA_INFO_DATA);
  m.PutValue(IFLA_CAN_CTRLMODE, can_ctrlmode{0xFFFF, CAN_CTRLMODE_FD | CAN_CTRLMODE_TDC_AUTO});
  m.PutValue(IFLA_CAN_DATA_BITTIMING, can_bittiming{2000000, 750, 25, 7, 7, 5, 1, 0});
  // All its limits are zero, yet HasDataBitTimingConst must come out true: it is the presence of
  // the attribute that counts, not its content.
  m.PutValue(IFLA_CAN_DATA_BITTIMING_CONST, can_bittiming_const{});
  // The inner attribute is closed before the outer one, since the length of IFLA_LINKINFO has to
  // take in the whole of IFLA_INFO_DATA.
  m.Close(data);
  m.Close(linkInfo);
  const std::vector<char> bytes = m.Bytes();
  TCanLink link;
  ASSERT_TRUE(ParseLinkMessage(bytes.data(), bytes.size(), link));
  EXPECT_EQ(link.Mtu, 72u);
  EXPECT_TRUE(link.CarriesFd());
  EXPECT_TRUE(link.FdOn());
  EXPECT_TRUE(link.HasDataBitTimingConst);
  EXPECT_EQ(link.DataBitTiming.bitrate, 2000000u);
  EXPECT_EQ(link.DataBitTiming.sample_point, 750u);
}

TCanLink Link(const char* kind, bool up, uint32_t mtu, uint32_t bitRate = 500000, uint32_t dataBitRate = 0) {
  TCanLink link;
  link.Kind = kind;
  link.Up = up;
  link.Mtu = mtu;
  link.State = CAN_STATE_ERROR_ACTIVE;
  link.BitTiming.bitrate = bitRate;
  // A data rate given here also turns FD on; with 0 the link has FD off, whatever its MTU.
  if (dataBitRate != 0) link.CtrlMode = CAN_CTRLMODE_FD;
  link.DataBitTiming.bitrate = dataBitRate;
  return link;
}

// A controller that is up is judged by what it runs at, while one that is down may be Configured,
// so its 125000 bit/s do not matter. Without a data rate in the run, neither FD nor its rate is
// looked at.
TEST(CanFdSetup, AnUpControllerIsTakenOnlyAtTheDataRateAskedFor) {
  struct TCase {
    const char* Name;
    TCanLink Link;
    uint32_t DataBitRate;
    TCanSetup Want;
  };
  const TCase cases[] = {
      {"fd at the data rate", Link("can", true, 72, 500000, 2000000), 2000000, TCanSetup::Go},
      {"fd at another data rate", Link("can", true, 72, 500000, 1000000), 2000000, TCanSetup::OtherDataRate},
      {"fd off", Link("can", true, 16), 2000000, TCanSetup::FdOff},
      // The nominal rate is told first: it is what the template names.
      {"another rate, fd off", Link("can", true, 16, 250000), 2000000, TCanSetup::OtherRate},
      {"no data rate asked: fd as it is", Link("can", true, 72, 500000, 1000000), 0, TCanSetup::Go},
      {"no data rate asked, fd off", Link("can", true, 16), 0, TCanSetup::Go},
      {"vcan carries at no rate", Link("vcan", true, 72, 0), 2000000, TCanSetup::Go},
      {"down: the run sets it", Link("can", false, 16, 125000), 2000000, TCanSetup::Configure},
  };
  for (const TCase& c : cases) EXPECT_EQ(DecideCanSetup(c.Link, 500000, c.DataBitRate, true, false), c.Want) << c.Name;
}

TEST(CanFdStart, ARunWithAnFdFrameIsRefusedOnALinkThatCannotCarryIt) {
  // The caller's words for the frame are put unchanged at the start of the refusal, so they must
  // read as the subject of a sentence.
  const std::string frame = "the frame with identifier 1A0h";
  struct TCase {
    const char* Name;
    const char* Interface;
    TCanLink Link;
    bool MayConfigure;
    uint32_t DataBitRate;
    std::string Want;
  };
  // The advice follows the state of the link: a controller that is up must go down before its
  // timing can change, so the command starts with that, while one already down needs only the
  // second half. A vcan has no bit timing and needs only the larger MTU. Where no data rate was
  // given, the command proposes 2000000.
  const TCase cases[] = {
      {"vcan of the FD MTU", "vcan0", Link("vcan", true, 72, 0), false, 0, ""},
      {"vcan of the classic MTU", "vcan0", Link("vcan", true, 16, 0), true, 2000000,
       "the frame with identifier 1A0h is a CAN FD frame, and vcan0 carries classic frames only (MTU 16); as root: "
       "ip link set vcan0 mtu 72"},
      {"controller up with FD", "can0", Link("can", true, 72, 500000, 2000000), false, 0, ""},
      {"controller up without FD", "can0", Link("can", true, 16), true, 0,
       "the frame with identifier 1A0h is a CAN FD frame, and can0 carries classic frames only (MTU 16); as root: "
       "ip link set can0 down; ip link set can0 up type can bitrate 500000 dbitrate 2000000 fd on"},
      {"controller down, ours, with a data rate", "can0", Link("can", false, 16), true, 4000000, ""},
      {"controller down, ours, no data rate", "can0", Link("can", false, 16), true, 0,
       "the frame with identifier 1A0h is a CAN FD frame, and can0 is down: the run sets it up for CAN FD only with "
       "the bit rate of the data phase; give it with --data-bit-rate N (such as --data-bit-rate 2000000) or in the "
       "window's DATA box"},
      {"controller down, not ours, classic", "can0", Link("can", false, 16), false, 4000000,
       "the frame with identifier 1A0h is a CAN FD frame, and can0 carries classic frames only (MTU 16); as root: "
       "ip link set can0 up type can bitrate 500000 dbitrate 4000000 fd on"},
      {"controller down, not ours, FD on", "can0", Link("can", false, 72, 500000, 2000000), false, 0, ""},
      {"MTU never told", "vcan0", Link("vcan", true, 0, 0), false, 0, ""},
  };
  for (const TCase& c : cases)
    EXPECT_EQ(FdLinkRefusal(c.Interface, c.Link, c.MayConfigure, frame, 500000, c.DataBitRate), c.Want) << c.Name;
  // No such interface yet: the run waits for it, and decides then.
  EXPECT_EQ(CanFdStartRefusal("nosuchcan7", frame, 500000, 0), "");
}

TEST(CanFdStart, TheLinksErrorsSayHowToMendIt) {
  TRunParams run;
  run.PortName = "can0";
  run.CanBaud = 500000;
  run.DataBaud = 4000000;
  EXPECT_EQ(LinkErrorText(leCanFdOff, 0, run),
            "can0 runs with CAN FD off; as root: ip link set can0 down; ip link set can0 up type can bitrate 500000 "
            "dbitrate 4000000 fd on");
  // The argument is the rate found on the link; the rate asked for comes from DataBaud in the run.
  EXPECT_EQ(LinkErrorText(leCanOtherDataRate, 1000000, run),
            "can0's data phase runs at 1000000 b/s, the run asks for 4000000 b/s");
  EXPECT_EQ(LinkErrorText(leCanSetupRefused, 0, run), "can0 did not take 500000 b/s with a data phase at 4000000 b/s");
  // The same run with another port: for the vcan the cure is an MTU of 72, with no bit rate in the
  // command although the run still has both.
  run.PortName = "vcan0";
  EXPECT_EQ(LinkErrorText(leCanNoFd, 0, run),
            "vcan0 carries classic frames only (MTU 16): no CAN FD frame goes; as root: ip link set vcan0 mtu 72");
}

// One change record is altered step by step, so each expectation builds on the lines before it;
// BroughtUp and TimingChanged stay true for can0 to the end. The link goes down first because a
// controller does not take new timing while it is up.
TEST(CanFdPutBack, TheCommandsPutBackWhatTheRunChanged) {
  TCanLinkChange change{.Name = "can0", .Found = FoundController(false), .BroughtUp = true, .TimingChanged = true,
                        .FdChanged = true};
  EXPECT_EQ(PutBackCommand(change),
            "ip link set can0 down; ip link set can0 type can tq 25 prop-seg 69 phase-seg1 70 phase-seg2 20 sjw 20 "
            "fd off");
  change.Found = FoundController(true);
  EXPECT_EQ(PutBackCommand(change),
            "ip link set can0 down; ip link set can0 type can tq 25 prop-seg 69 phase-seg1 70 phase-seg2 20 sjw 20 "
            "dtq 25 dprop-seg 15 dphase-seg1 16 dphase-seg2 8 dsjw 8 fd on");
  // Found by rate only (no quanta known), FD left alone.
  change.Found.HasBitTimingConst = false;
  // With the quanta no longer usable, the command falls back on the rate and the sample point,
  // written as a fraction: 875 becomes 0.875. FdChanged being false drops the fd word and the data
  // timing, even though the controller was found with FD on.
  change.FdChanged = false;
  EXPECT_EQ(PutBackCommand(change), "ip link set can0 down; ip link set can0 type can bitrate 500000 sample-point 0.875");
  // A controller never set before has no timing to go back to.
  change.Found = TCanLink{};
  // TimingChanged is still true, but the found bit rate is 0, so there is nothing to set and only
  // the down command is left.
  change.Found.Kind = "can";
  EXPECT_EQ(PutBackCommand(change), "ip link set can0 down");
  EXPECT_EQ(PutBackCommand({.Name = "vcan0", .Found = {}, .BroughtUp = true}), "ip link set vcan0 down");
}

TEST(CanFdPutBack, AnInterfaceGoneMeanwhileLeavesNothingToSay) {
  // Interfaces that are not there have nothing left to put back.
  TCanLinkChanges changes;
  const auto made = [] { return 0; };
  EXPECT_EQ(changes.Make({.Name = "nosuchcan7", .Found = FoundController(true), .BroughtUp = true, .TimingChanged = true},
                         made),
            0);
  EXPECT_EQ(changes.Make({.Name = "nosuchcan8", .Found = {}, .BroughtUp = true}, made), 0);
  EXPECT_EQ(changes.Make({.Name = "nosuchcan9", .Found = {}, .BroughtUp = true}, made), 0);
  EXPECT_EQ(changes.PutBack({.Name = "nosuchcan9", .Found = {}, .BroughtUp = true}), 0);
  EXPECT_EQ(changes.PutBackAll(), std::vector<std::string>{});
  EXPECT_EQ(changes.PutBackAll(), std::vector<std::string>{});
}

}  // namespace
