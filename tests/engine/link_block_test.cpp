#include <gtest/gtest.h>

#include "link_block.h"

TEST(LinkBlock, ShortStringCutsAt255) {
  TShortString s{};
  s.Assign(std::string(300, 'x'));
  EXPECT_EQ(s.Str().size(), 255u);
  s.Assign("COM3");
  EXPECT_EQ(s.Str(), "COM3");
}

TEST(LinkBlock, EachStartGetsANewSerialAndTakeCopiesItConsistently) {
  static TLinkBlock block;
  TRunParams p;
  p.PortName = "ttyUSB0";
  p.CanBaud = 250000;
  p.AdapterKind = 1;
  PublishRunParams(block, p);
  const TRunParams first = TakeRunParams(block);
  PublishRunParams(block, p);
  const TRunParams second = TakeRunParams(block);
  EXPECT_EQ(first.PortName, "ttyUSB0");
  EXPECT_EQ(first.CanBaud, 250000u);
  EXPECT_EQ(first.AdapterKind, 1);
  EXPECT_EQ(second.Serial, first.Serial + 1);
}
