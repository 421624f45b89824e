// Filters in candump's syntax, matched as the kernel matches them.

#include "bus_filter.h"

#include <gtest/gtest.h>

namespace {

TBusFrame Data(uint32_t canId, uint8_t marks = 0) {
  TBusFrame f;
  f.Frame.CanId = canId;
  f.Marks = marks;
  return f;
}

TBusFrame Error(uint32_t classes) {
  TBusFrame f;
  f.Marks = kBusError;
  f.ErrorClass = classes;
  return f;
}

struct FilterCase {
  const char* Spec;
  TBusFrame Frame;
  bool Passes;
};

TEST(BusFilter, TakesWhatCandumpWithTheSameFilterWouldShow) {
  const FilterCase cases[] = {
      {"123:7FF", Data(0x123), true},
      {"123:7FF", Data(0x124), false},
      // The kernel's rule: the mask has no bit 31, so a 29-bit frame with
      // the same low bits passes too...
      {"123:7FF", Data(0x80000123), true},
      // ...and with bit 31 (and the remote bit) in the mask only the
      // 11-bit data frame.
      {"123:C00007FF", Data(0x80000123), false},
      {"123:C00007FF", Data(0x123, kBusRemote), false},
      {"123:C00007FF", Data(0x123), true},
      // Eight digits: a 29-bit identifier.
      {"00000123:1FFFFFFF", Data(0x80000123), true},
      {"00000123:9FFFFFFF", Data(0x123), false},
      {"100:700", Data(0x1AB), true},
      {"100:700", Data(0x2AB), false},
      {"123~7FF", Data(0x123), false},
      {"123~7FF", Data(0x456), true},
      // Any term, or with j every term.
      {"123:7FF,456:7FF", Data(0x456), true},
      {"100:700,123~7FF,j", Data(0x123), false},
      {"100:700,123~7FF,j", Data(0x124), true},
      {"100:700,123~7FF,J", Data(0x224), false},
      // Error frames pass unless a # term chooses their classes; a filter
      // of only a # term takes no data frame.
      {"123:7FF", Error(0x40), true},
      {"#40", Error(0x40), true},
      {"#40", Error(0x20), false},
      {"#FFFFFFFF", Data(0x123), false},
  };
  for (const FilterCase& c : cases) {
    std::string error;
    const auto filter = TBusFilter::Parse(c.Spec, error);
    ASSERT_TRUE(filter) << c.Spec << ": " << error;
    EXPECT_EQ(filter->Passes(c.Frame), c.Passes) << c.Spec << " on " << std::hex << c.Frame.Frame.CanId;
  }
}

TEST(BusFilter, NoFilterPassesEverything) {
  const TBusFilter all;
  EXPECT_TRUE(all.PassesAll());
  EXPECT_TRUE(all.Passes(Data(0x80001234)));
  EXPECT_TRUE(all.Passes(Error(1)));
}

TEST(BusFilter, ATermThatDoesNotReadIsNamedAndCleanedForTheTerminal) {
  for (const char* spec : {"12G:7FF", "123", "123:", ":7FF", "#", "#xyz", "123:7FF,,", "123456789:7FF",
                           "1\x1b]0;x\a:7FF"}) {
    std::string error;
    EXPECT_FALSE(TBusFilter::Parse(spec, error)) << spec;
    EXPECT_NE(error.find("is not"), std::string::npos) << error;
    EXPECT_EQ(error.find('\x1b'), std::string::npos) << error;
  }
}

}  // namespace
