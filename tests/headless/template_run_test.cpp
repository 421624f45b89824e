// A template as the command line runs it: the window's reader, its
// messages, and the lists behind lines 2 and 3.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "file_test_helpers.h"
#include "rule_makers.h"
#include "template_run.h"
#include "test_dir.h"

namespace {

std::string Template(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += line + "\r\n";
  return text;
}

const std::vector<std::string> kHead = {"Bench", "250000", "5", "0", "200", "393", "10", "20"};

std::vector<std::string> HeadWith(std::size_t line, const std::string& text) {
  std::vector<std::string> lines = kHead;
  lines[line] = text;
  return lines;
}

class TemplateRun : public ::testing::Test {
 protected:
  std::string Write(const std::vector<std::string>& lines) {
    WriteBytes(Path(), Template(lines));
    return Path();
  }
  std::string Path() const { return (dir.Path() / "t.ini").string(); }

  TTestDir dir;
};

TEST_F(TemplateRun, TakesTheTimingOfLines1To3AndTheFramesAsLoadDoes) {
  std::vector<std::string> lines = kHead;
  lines.push_back("1 0064 000001A0 11 22 33");
  lines.push_back("");
  lines.push_back("0 03e8 80012345 de ad");
  std::string error;
  const auto run = ReadTemplateRun(Write(lines), error);
  ASSERT_TRUE(run) << error;
  EXPECT_EQ(run->CanBaud, 250000u);
  EXPECT_EQ(run->SamplePoint, 85u);
  EXPECT_EQ(run->SjwPercent, 5u);
  ASSERT_EQ(run->Frames.size(), 2u);
  EXPECT_TRUE(run->Frames[0].Enabled);
  EXPECT_EQ(run->Frames[0].Period, 100u);
  EXPECT_EQ(run->Frames[0].CanId, 0x1A0u);
  EXPECT_EQ(run->Frames[0].Length, 3);
  EXPECT_FALSE(run->Frames[1].Enabled);
  EXPECT_EQ(run->Frames[1].Period, 1000u);
  EXPECT_EQ(run->Frames[1].CanId, 0x80012345u);
}

TEST_F(TemplateRun, TheFramesCarryTheirRules) {
  std::vector<std::string> lines = kHead;
  lines.push_back("1 000A 00000100 00 00 11 22 33 44 55 66  counter=1.0/4:0-14 checksum=0:crc8h2f@1234");
  std::string error;
  const auto run = ReadTemplateRun(Write(lines), error);
  ASSERT_TRUE(run) << error;
  ASSERT_EQ(run->Frames.size(), 1u);
  const TFrameRules rules{Counter(1, 0, 4, 0, 14), Checksum(TChecksumAlg::Crc8H2F, 0, 0x1234)};
  EXPECT_EQ(run->Frames[0].Rules, rules);
}

TEST_F(TemplateRun, RefusesWhatTheWindowRefusesNamingTheFileAndLine) {
  const std::string label = "Template " + Path();
  std::vector<std::string> badFrame = kHead;
  badFrame.push_back("1 0064 000001A0 11");
  badFrame.push_back("1 10 0 000001A1 22");
  std::vector<std::string> badRule = kHead;
  badRule.push_back("1 0064 000001A0 11 22 33 44 55 66 77 88 counter=0.0/4+0");
  const struct {
    std::vector<std::string> lines;
    std::string error;
  } cases[] = {
      {HeadWith(1, "fast"), label + ", line 1: 'fast' is not a valid integer value."},
      // Bit rates the adapter cannot take, which the window's Start refuses.
      {HeadWith(1, "-1"),
       label + ", line 1: the CAN bit rate -1 b/s is outside what the adapter takes, 15625 to 1000000 b/s."},
      {HeadWith(1, "15624"),
       label + ", line 1: the CAN bit rate 15624 b/s is outside what the adapter takes, 15625 to 1000000 b/s."},
      {HeadWith(1, "1000001"),
       label + ", line 1: the CAN bit rate 1000001 b/s is outside what the adapter takes, 15625 to 1000000 b/s."},
      {HeadWith(6, ""), label + ", line 6: '' is not a valid integer value."},
      {{"Short", "500000", "4", "2", "200"}, label + ", line 5: List index out of bounds (5)"},
      {badFrame, label + ", line 9: the period \"10 0\" is not a hexadecimal number; no frames were loaded."},
      {badRule, label + ", line 8: the counter's STEP 0 is not 1 to 15; no frames were loaded."},
      // The window would load these, then refuse Start with an empty list.
      {HeadWith(2, "6"), label + ", line 2: the sample-point position 6 is not one of 0 (60 %) to 5 (85 %)."},
      {HeadWith(3, "-1"), label + ", line 3: the SJW position -1 is not one of 0 (5 %) to 3 (20 %)."},
  };
  for (const auto& c : cases) {
    std::string error;
    EXPECT_FALSE(ReadTemplateRun(Write(c.lines), error)) << c.error;
    EXPECT_EQ(error, c.error);
  }
}

TEST_F(TemplateRun, ACanInterfaceTakesEveryRateOfClassicCanAndNoOther) {
  const std::string label = "Template " + Path();
  for (const char* rate : {"1", "10000", "33333", "1000000"}) {
    std::string error;
    const auto run = ReadTemplateRun(Write(HeadWith(1, rate)), error, akSocketCan);
    ASSERT_TRUE(run) << error;
    EXPECT_EQ(run->CanBaud, static_cast<uint32_t>(std::stoul(rate)));
  }
  for (const char* rate : {"0", "-1", "1000001"}) {
    std::string error;
    EXPECT_FALSE(ReadTemplateRun(Write(HeadWith(1, rate)), error, akSocketCan));
    EXPECT_EQ(error, label + ", line 1: the CAN bit rate " + rate +
                         " b/s is outside what a CAN interface takes, 1 to 1000000 b/s.");
  }
}

TEST_F(TemplateRun, AnSlcanRunTakesTheRatesOfTheSCodesOnly) {
  std::string error;
  const auto run = ReadTemplateRun(Write(HeadWith(1, "125000")), error, akSlcan);
  ASSERT_TRUE(run) << error;
  EXPECT_EQ(run->CanBaud, 125000u);
  // 333333 is a rate of the command adapters; slcan has no code for it.
  EXPECT_TRUE(ReadTemplateRun(Write(HeadWith(1, "333333")), error, akOstrik)) << error;
  EXPECT_FALSE(ReadTemplateRun(Write(HeadWith(1, "333333")), error, akSlcan));
  EXPECT_EQ(error, "Template " + Path() +
                       ", line 1: the CAN bit rate 333333 b/s is none of those slcan adapters take, 10000, 20000, "
                       "50000, 100000, 125000, 250000, 500000, 800000 and 1000000 b/s (S0 to S8).");
  EXPECT_FALSE(ReadTemplateRun(Write(HeadWith(1, "750000")), error, akSlcan));
  EXPECT_NE(error.find("S7 is 800000 b/s"), std::string::npos) << error;
}

TEST_F(TemplateRun, AFileThatIsNotThereIsAFolderOrCannotBeReadIsNamed) {
  std::string error;
  EXPECT_FALSE(ReadTemplateRun(Path(), error));
  EXPECT_EQ(error, "Template " + Path() + ": there is no such file.");
  EXPECT_FALSE(ReadTemplateRun(dir.Path().string(), error));
  EXPECT_EQ(error, "Template " + dir.Path().string() + ": this is a folder, not a template file.");
  Write(kHead);
  {
    // The folder open to all, the file to nobody.
    std::filesystem::permissions(dir.Path(), std::filesystem::perms::all);
    std::filesystem::permissions(Path(), std::filesystem::perms::none);
    const TAsOrdinaryUser user;
    if (!user.Ok()) GTEST_SKIP() << "cannot act as an ordinary user here";
    error.clear();
    EXPECT_FALSE(ReadTemplateRun(Path(), error));
  }
  EXPECT_EQ(error, "Template " + Path() + ": File access denied.");
}

}  // namespace
