/*
 * Checks the text form of recorded frames, one line per frame, from formatting a single record to
 * writing and reading a whole stream. A line holds a leading integer, the baud, the raw flag as 1
 * or 0 and the bytes as two-digit hex.
 */
#include <gtest/gtest.h>

#include <sstream>

#include "frame_record.h"

namespace {

TEST(EmulatorRecord, WritesTheLineForm) {
  EXPECT_EQ(FormatFrameRecord({1234567, 833333, true, {0x52, 0x00}}), "1234567 833333 1 52 00");
  EXPECT_EQ(FormatFrameRecord({9, 2000000, false, {0x0A, 0xFF}}), "9 2000000 0 0A FF");
}

TEST(EmulatorRecord, ReadsBackWhatItWrote) {
  // The 19-digit values need an exact 64-bit integer, as a double would lose their last digits.
  // The last frame has no bytes and must still come back as a frame.
  const std::vector<TRecordedFrame> frames = {
      {1'700'000'000'123'456'789, 833333, true, {0x60, 0x0C, 0x24, 0x0C, 0, 0, 1, 2, 3, 4, 5, 6, 7, 8}},
      {1'700'000'000'123'999'999, 2000000, false, {0x59, 0x00}},
      {0, 0, true, {}},
  };
  std::stringstream file;
  WriteFrameRecords(file, frames);
  const std::optional<std::vector<TRecordedFrame>> read = ReadFrameRecords(file);
  ASSERT_TRUE(read.has_value());
  EXPECT_EQ(*read, frames);
}

TEST(EmulatorRecord, SkipsBlankLinesAndTakesLowerCaseHex) {
  std::istringstream file("\n5 833333 1 5f 00\r\n   \n");
  const std::optional<std::vector<TRecordedFrame>> read = ReadFrameRecords(file);
  ASSERT_TRUE(read.has_value());
  ASSERT_EQ(read->size(), 1u);
  EXPECT_EQ(read->at(0).Bytes, (std::vector<uint8_t>{0x5F, 0x00}));
}

class EmulatorRecordRejects : public ::testing::TestWithParam<const char*> {};

TEST_P(EmulatorRecordRejects, AMalformedLine) {
  EXPECT_FALSE(ParseFrameRecord(GetParam()).has_value());
  // A good line goes first to show that one bad line voids the whole file: the reader returns
  // nothing, not the frames before it.
  std::istringstream file(std::string("1 833333 1 52 00\n") + GetParam() + "\n");
  EXPECT_FALSE(ReadFrameRecords(file).has_value());
}

INSTANTIATE_TEST_SUITE_P(Lines, EmulatorRecordRejects,
                         ::testing::Values("x 833333 1 52", "1 833333", "1 833333 2 52", "1 -5 1 52", "1 833333 1 5G",
                                           "1 833333 1 152", "1 833333 1 52,00", "1.5 833333 1 52"));

}  // namespace
