// What a run does with the CAN interface it finds, read from the link
// messages the kernel sends: the decision table, the SJW as quanta, and
// the reading of a link message.

#include <gtest/gtest.h>
#include <linux/if_link.h>
#include <linux/netlink.h>
#include <linux/rtnetlink.h>
#include <net/if.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include "can_link.h"
#include "can_setup.h"
#include "link_message.h"

namespace {

TCanLink Controller(bool up, uint32_t bitRate, uint32_t state = CAN_STATE_ERROR_ACTIVE, uint32_t restartMs = 0) {
  TCanLink link;
  link.Up = up;
  link.Kind = "can";
  link.BitTiming.bitrate = bitRate;
  link.State = up ? state : uint32_t{CAN_STATE_STOPPED};
  link.RestartMs = restartMs;
  return link;
}

TCanLink Virtual(bool up) {
  TCanLink link;
  link.Up = up;
  link.Kind = "vcan";
  return link;
}

struct TSetupCase {
  const char* Name;
  TCanLink Link;
  bool MayConfigure;
  bool UpForOthers;
  TCanSetup Want;
};

void PrintTo(const TSetupCase& c, std::ostream* out) { *out << c.Name; }

class CanSetup : public ::testing::TestWithParam<TSetupCase> {};

TEST_P(CanSetup, DecidesFromTheLinkAndTheRightsOfTheRun) {
  const TSetupCase& c = GetParam();
  EXPECT_EQ(DecideCanSetup(c.Link, 500000, 0, c.MayConfigure, c.UpForOthers), c.Want);
}

INSTANTIATE_TEST_SUITE_P(
    Can, CanSetup,
    ::testing::Values(
        TSetupCase{"up_at_the_rate", Controller(true, 500000), false, false, TCanSetup::Go},
        TSetupCase{"up_at_the_rate_may_configure", Controller(true, 500000), true, false, TCanSetup::Go},
        // An interface that is up is never set anew, whoever may.
        TSetupCase{"up_at_another_rate", Controller(true, 250000), true, false, TCanSetup::OtherRate},
        TSetupCase{"up_error_passive", Controller(true, 500000, CAN_STATE_ERROR_PASSIVE), false, false, TCanSetup::Go},
        TSetupCase{"up_bus_off_for_good", Controller(true, 500000, CAN_STATE_BUS_OFF), true, false, TCanSetup::BusOff},
        TSetupCase{"up_bus_off_restarting", Controller(true, 500000, CAN_STATE_BUS_OFF, 100), false, false,
                   TCanSetup::Go},
        TSetupCase{"down_may_configure", Controller(false, 0), true, false, TCanSetup::Configure},
        TSetupCase{"down_at_another_rate_may_configure", Controller(false, 125000), true, false, TCanSetup::Configure},
        TSetupCase{"down_may_not", Controller(false, 500000), false, false, TCanSetup::NeedsSetup},
        // Others had it up earlier in the run: they took it down, they bring it up.
        TSetupCase{"down_after_others_had_it_up", Controller(false, 500000), true, true, TCanSetup::Down},
        // slcand set the adapter's rate itself; the kernel does not know it.
        TSetupCase{"up_at_a_rate_set_by_other_means", Controller(true, kCanBitRateUnknown), false, false,
                   TCanSetup::Go},
        TSetupCase{"up_at_a_rate_never_told", Controller(true, 0), true, false, TCanSetup::Go},
        TSetupCase{"virtual_up", Virtual(true), false, false, TCanSetup::Go},
        TSetupCase{"virtual_up_for_others", Virtual(true), false, true, TCanSetup::Go},
        TSetupCase{"virtual_down_may_configure", Virtual(false), true, false, TCanSetup::Configure},
        TSetupCase{"virtual_down_may_not", Virtual(false), false, false, TCanSetup::NeedsSetup},
        TSetupCase{"virtual_down_after_others", Virtual(false), true, true, TCanSetup::Down}));

// A run that only listens asks for no rate: it takes the interface at the
// rate it is set to, brings one that is down up only at a rate it keeps,
// and never refuses one for its rate.
TEST_P(CanSetup, WithoutARateOfItsOwnTakesTheInterfaceAsItIsSet) {
  const TSetupCase& c = GetParam();
  TCanSetup want = c.Want;
  if (want == TCanSetup::OtherRate) want = TCanSetup::Go;
  if (want == TCanSetup::Configure && c.Link.TakesBitTiming() && !c.Link.RateKnown()) want = TCanSetup::NeedsSetup;
  EXPECT_EQ(DecideCanSetup(c.Link, 0, 0, c.MayConfigure, c.UpForOthers), want);
}

TEST(CanSetup, SjwIsTheNearestWholeQuantaOfItsShareAndNeverNone) {
  EXPECT_EQ(SjwQuanta(15, 16), 2u);   // 2.4
  EXPECT_EQ(SjwQuanta(20, 8), 2u);    // 1.6
  EXPECT_EQ(SjwQuanta(5, 10), 1u);    // 0.5 rounds up
  EXPECT_EQ(SjwQuanta(5, 8), 1u);     // 0.4, but at least one
  EXPECT_EQ(SjwQuanta(20, 25), 5u);
}

// An RTM_NEWLINK message as the kernel sends it about a link.
TLinkMessage Reply(unsigned flags) { return TLinkMessage(RTM_NEWLINK, 0, 7, flags); }

TEST(CanLinkMessage, AControllerGivesItsKindTimingStateAndRestart) {
  TLinkMessage m = Reply(IFF_UP | IFF_RUNNING | IFF_NOARP);
  m.PutString(IFLA_IFNAME, "can0");
  m.PutValue(IFLA_MTU, uint32_t{16});
  const std::size_t linkInfo = m.Open(IFLA_LINKINFO);
  m.PutString(IFLA_INFO_KIND, "can");
  const std::size_t data = m.Open(IFLA_INFO_DATA);
  can_bittiming timing{500000, 875, 125, 6, 7, 2, 1, 0};
  m.PutValue(IFLA_CAN_BITTIMING, timing);
  m.PutValue(IFLA_CAN_BITTIMING_CONST, can_bittiming_const{});
  m.PutValue(IFLA_CAN_STATE, uint32_t{CAN_STATE_ERROR_PASSIVE});
  m.PutValue(IFLA_CAN_RESTART_MS, uint32_t{100});
  m.PutValue(IFLA_CAN_BERR_COUNTER, can_berr_counter{131, 7});
  m.Close(data);
  m.Close(linkInfo);
  const std::vector<char> bytes = m.Bytes();

  TCanLink link;
  ASSERT_TRUE(ParseLinkMessage(bytes.data(), bytes.size(), link));
  EXPECT_TRUE(link.Up);
  EXPECT_EQ(link.Kind, "can");
  EXPECT_TRUE(link.TakesBitTiming());
  EXPECT_TRUE(link.HasBitTimingConst);
  EXPECT_EQ(link.BitTiming.bitrate, 500000u);
  EXPECT_EQ(link.BitTiming.sample_point, 875u);
  EXPECT_EQ(link.QuantaPerBit(), 16u);
  EXPECT_EQ(link.State, uint32_t{CAN_STATE_ERROR_PASSIVE});
  EXPECT_EQ(link.RestartMs, 100u);
  ASSERT_TRUE(link.HasErrorCounters);
  EXPECT_EQ(link.ErrorCounters.txerr, 131u);
  EXPECT_EQ(link.ErrorCounters.rxerr, 7u);
}

TEST(CanLinkMessage, AVirtualInterfaceHasNoTimingAndAControllerNeverSetUpNoRate) {
  TLinkMessage v = Reply(0);
  const std::size_t info = v.Open(IFLA_LINKINFO);
  v.PutString(IFLA_INFO_KIND, "vcan");
  v.Close(info);
  std::vector<char> bytes = v.Bytes();
  TCanLink link;
  ASSERT_TRUE(ParseLinkMessage(bytes.data(), bytes.size(), link));
  EXPECT_FALSE(link.Up);
  EXPECT_EQ(link.Kind, "vcan");
  EXPECT_FALSE(link.TakesBitTiming());
  EXPECT_FALSE(link.HasErrorCounters);

  // The kernel leaves the timing out until one is set.
  TLinkMessage c = Reply(0);
  const std::size_t cInfo = c.Open(IFLA_LINKINFO);
  c.PutString(IFLA_INFO_KIND, "can");
  const std::size_t data = c.Open(IFLA_INFO_DATA);
  c.PutValue(IFLA_CAN_STATE, uint32_t{CAN_STATE_STOPPED});
  c.Close(data);
  c.Close(cInfo);
  bytes = c.Bytes();
  ASSERT_TRUE(ParseLinkMessage(bytes.data(), bytes.size(), link));
  EXPECT_TRUE(link.TakesBitTiming());
  EXPECT_EQ(link.BitTiming.bitrate, 0u);
  EXPECT_EQ(link.QuantaPerBit(), 0u);

  // A cut message is no link message.
  EXPECT_FALSE(ParseLinkMessage(bytes.data(), NLMSG_HDRLEN, link));
}

TEST(CanLinkMessage, ReadsTheLinksOfThisMachineAndTellsTheKernelsAnswer) {
  TCanLink link;
  ASSERT_EQ(ReadCanLink("lo", link), 0);
  EXPECT_TRUE(link.Up);
  EXPECT_FALSE(link.TakesBitTiming());
  EXPECT_EQ(ReadCanLink("nosuchcan7", link), ENODEV);
  EXPECT_EQ(SetCanTiming("nosuchcan7", RateTiming(500000, 800, 0, 0, 0)), ENODEV);
  // The loopback link has no bit timing to set: the kernel says so (or,
  // to an ordinary user, that it may not), and lo stays as it is.
  const int error = SetCanTiming("lo", RateTiming(500000, 800, 0, 2000000, 750));
  EXPECT_TRUE(error == EOPNOTSUPP || error == EPERM) << error;
}

}  // namespace
