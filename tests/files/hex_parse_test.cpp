/*
 * Checks three hex helpers of differing strictness: IsHexDigits refuses a stray character, while
 * ParseHex8 and ParseHexBytes convert what they get without reporting an error.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "hex_parse.h"

namespace {

struct THex8Case {
  std::string text;
  uint32_t value;
};

// An empty text gives 0 just as a zero would, so a caller that must tell them apart has to check
// the field first.
TEST(HexParse, Hex8ReadsTheLastEightDigitsOfEitherCase) {
  const THex8Case cases[] = {
      {"0064", 100},
      {"FFFF", 65535},
      {"ffff", 65535},
      {"aBcD", 0xABCD},
      {"00000800", 0x800},
      {"80000123", 0x80000123},
      {"FFFFFFFF", 0xFFFFFFFF},
      {"123456789", 0x23456789},  // only the last eight count
      {"1", 1},
      {"", 0},
  };
  for (const THex8Case& c : cases) EXPECT_EQ(ParseHex8(c.text), c.value) << '"' << c.text << '"';
}

// Bit 31 is a mark beside the number, which sits in the low 29 bits; 0x800 exceeds 11 bits yet
// stays unmarked.
TEST(HexParse, Hex8MarksA29BitIdentifierWithBit31) {
  const uint32_t id = ParseHex8("80000123");
  EXPECT_EQ(id >> 31, 1u);
  EXPECT_EQ(id & 0x1FFFFFFF, 0x123u);
  EXPECT_EQ(ParseHex8("00000800") >> 31, 0u);
}

TEST(HexParse, FieldCheckTakesHexDigitsOfEitherCaseOnly) {
  EXPECT_TRUE(IsHexDigits("0064"));
  EXPECT_TRUE(IsHexDigits("abcdEF09"));
  for (const char* bad : {"10 0", " 064", "00G1", "+064", "0x64", ""}) EXPECT_FALSE(IsHexDigits(bad)) << '"' << bad << '"';
}

struct TBytesCase {
  std::string text;
  std::vector<uint8_t> bytes;
};

// Other characters are skipped before pairing, so 1,2;3x4 becomes 1234 and then 0x12, 0x34.
TEST(HexParse, BytesPairDigitsFromTheStreamOfHexDigits) {
  const TBytesCase cases[] = {
      {"11 22 33", {0x11, 0x22, 0x33}},
      {"1 22 3", {0x12, 0x23}},  // pairs ignore the blank-separated groups
      {"ab", {0xAB}},
      {"123", {0x12}},  // odd digit dropped
      {"1,2;3x4", {0x12, 0x34}},
      {"zz", {}},
      {"", {}},
      {"11 22 33 44 55 66 77 88", {0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77, 0x88}},
      {"112233445566778899AABB", {0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77, 0x88}},  // more than 8 pairs
  };
  for (const TBytesCase& c : cases) {
    uint8_t data[8];
    const uint8_t count = ParseHexBytes(c.text, data);
    // Only the first count bytes are compared, as the rest of the array is unset.
    EXPECT_EQ(std::vector<uint8_t>(data, data + count), c.bytes) << '"' << c.text << '"';
  }
}

TEST(HexParse, BytesLeaveTheRestOfTheDataAlone) {
  uint8_t data[8] = {0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE};
  ASSERT_EQ(ParseHexBytes("0102", data), 2);
  EXPECT_EQ(data[1], 0x02);
  EXPECT_EQ(data[2], 0xEE);
}

}  // namespace
