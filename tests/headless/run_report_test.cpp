// What a run without a window prints.

#include <gtest/gtest.h>

#include "run_report.h"

namespace {

// Compares the printed texts of a run character by character: stamped status lines, the progress
// line and the tab-separated frame table.
TEST(RunReport, StatusLinesCarryTheSecondsToTheMillisecond) {
  EXPECT_EQ(StampedLine(0.0, "OPEN /dev/ttyUSB0"), "0.000 OPEN /dev/ttyUSB0");
  EXPECT_EQ(StampedLine(3.8704, "error TxD error/-"), "3.870 error TxD error/-");
  EXPECT_EQ(StampedLine(3600.25, "Exchange"), "3600.250 Exchange");
}

TEST(RunReport, TheProgressLineTellsTheLoadBesideThePlannedOne) {
  TPlannedLoad planned;
  planned.BitRate = 500000;
  planned.ExactPercent = 12.34;
  // Loads are rounded to one decimal: 11.96 becomes 12.0 and 12.34 becomes 12.3.
  EXPECT_EQ(ProgressText(1234, 998) + LoadProgressText(11.96, planned),
            "sent 1234 frames, 998 frames/s, bus load 12.0 % (planned 12.3 %)");
}

TEST(RunReport, TheTableHasOneRowPerFrameInTheTemplatesOrder) {
  std::vector<TTemplateFrame> frames(3);
  frames[0] = {true, 100, 0x1A0};
  frames[1] = {false, 65535, 0x80012345};
  frames[2] = {true, 0, 0x7FF};
  // Counts are matched to frames by position. The last one exceeds 2147483647, so a signed 32-bit
  // conversion would print it wrongly.
  EXPECT_EQ(FrameTable(frames, {17, 0, 4000000000u}),
            "frame\tid\tperiod_ms\tenabled\tsent\n"
            "0\t000001A0\t100\t1\t17\n"
            "1\t80012345\t65535\t0\t0\n"
            "2\t000007FF\t0\t1\t4000000000\n");
  // Without frames the header still appears.
  EXPECT_EQ(FrameTable({}, {}), "frame\tid\tperiod_ms\tenabled\tsent\n");
}

}  // namespace
