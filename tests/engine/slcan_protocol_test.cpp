// The slcan protocol's words: frame lines both ways, the S codes, and the
// reader that cuts an adapter's bytes into lines.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "adapter_kinds.h"
#include "link_block.h"
#include "slcan_protocol.h"

namespace {

std::vector<TSlcanLine> ReadAll(TSlcanLineReader& reader) {
  std::vector<TSlcanLine> lines;
  while (std::optional<TSlcanLine> line = reader.Next()) lines.push_back(*line);
  return lines;
}

void Feed(TSlcanLineReader& reader, const std::string& bytes) {
  reader.Append(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
}

}  // namespace

TEST(SlcanRates, EachCodeHasItsRateAndNoOtherRateHasOne) {
  const uint32_t rates[] = {10000, 20000, 50000, 100000, 125000, 250000, 500000, 800000, 1000000};
  for (char digit = '0'; digit <= '8'; ++digit) {
    EXPECT_EQ(SlcanRateDigit(rates[digit - '0']), digit);
    EXPECT_EQ(SlcanRateOf(digit), rates[digit - '0']);
  }
  for (const uint32_t rate : {0u, 9999u, 33333u, 83333u, 750000u, 1000001u}) EXPECT_FALSE(SlcanRateDigit(rate)) << rate;
  EXPECT_FALSE(SlcanRateOf('9'));
  EXPECT_FALSE(SlcanRateOf('A'));
}

TEST(SlcanRates, StartIsToldWhichRatesTheKindTakes) {
  EXPECT_EQ(KindBitRateRefusal(akSlcan, 500000), "");
  EXPECT_EQ(KindBitRateRefusal(akSlcan, 300000),
            "the CAN bit rate 300000 b/s is none of those slcan adapters take, 10000, 20000, 50000, 100000, "
            "125000, 250000, 500000, 800000 and 1000000 b/s (S0 to S8)");
  const std::string s7 = KindBitRateRefusal(akSlcan, 750000);
  EXPECT_NE(s7.find("S7 is 800000 b/s"), std::string::npos) << s7;
  EXPECT_NE(s7.find("some firmwares run 750000 b/s for it"), std::string::npos) << s7;
  EXPECT_NE(KindBitRateRefusal(akSlcan, -500000), "");
  // A rate the command adapters would round is no rate of slcan's, and
  // one of slcan's the command adapters take as it is.
  EXPECT_EQ(KindBitRateRefusal(akOstrik, 300000), "");
  EXPECT_NE(KindBitRateRefusal(akOstrik, 10000), "");
  EXPECT_EQ(KindBitRateNote(akSlcan, 125000), "");
  EXPECT_EQ(KindName(akSlcan), "slcan");
}

TEST(SlcanFrameLine, ReadsEveryFormAndRefusesWhatIsNone) {
  struct Case {
    const char* line;
    bool ok;
    uint32_t id = 0;
    bool extended = false, remote = false;
    uint8_t length = 0;
    bool stamped = false;
  };
  const Case cases[] = {
      {"t1233112233", true, 0x123, false, false, 3},
      {"t7ff0", true, 0x7FF, false, false, 0},
      {"T1FFFFFFF80102030405060708", true, 0x1FFFFFFF, true, false, 8},
      {"r1238", true, 0x123, false, true, 8},
      {"R000001230", true, 0x123, true, true, 0},
      {"t12311A2B3C", true, 0x123, false, false, 1, true},
      {"t800", false},             // 11-bit identifier beyond 7FF
      {"T200000000", false},       // 29-bit identifier beyond 1FFFFFFF
      {"t1239", false},            // length 9
      {"t123311223", false},       // fewer data bytes than the length
      {"t1231112", false},         // a stamp of two digits
      {"t12G0", false},
      {"z", false},
      {"", false},
  };
  for (const Case& c : cases) {
    const std::optional<TSlcanFrame> frame = ParseSlcanFrame(c.line);
    ASSERT_EQ(frame.has_value(), c.ok) << c.line;
    if (!frame) continue;
    EXPECT_EQ(frame->Id, c.id) << c.line;
    EXPECT_EQ(frame->Extended, c.extended) << c.line;
    EXPECT_EQ(frame->Remote, c.remote) << c.line;
    EXPECT_EQ(frame->Length, c.length) << c.line;
    EXPECT_EQ(frame->Stamp.has_value(), c.stamped) << c.line;
  }
}

// A remote frame followed by data bytes of its length, as can-utils'
// slcanpty writes it: the bytes are passed over, a time stamp may follow.
// Four digits after a remote frame of length 2 are its stamp only where the
// adapter's data frames carry stamps.
TEST(SlcanFrameLine, ARemoteFrameWithDataBytesOfItsLengthIsARemoteFrame) {
  struct Case {
    const char* line;
    bool stamping;
    bool ok;
    uint8_t length = 0;
    std::optional<uint16_t> stamp = std::nullopt;
  };
  const Case cases[] = {
      {"r7FE3000000", false, true, 3},
      {"r7FE30000001A2B", false, true, 3, 0x1A2B},
      {"R1ABCDEF081122334455667788", false, true, 8},
      {"r7FE31A2B", false, true, 3, 0x1A2B},
      {"r12320000", false, true, 2},
      {"r12321A2B", true, true, 2, 0x1A2B},
      {"r1232AABB1A2B", true, true, 2, 0x1A2B},
      {"r7FE300000", false, false},
      {"r7FE3GG0000", false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    const std::optional<TSlcanFrame> frame = ParseSlcanFrame(c.line, c.stamping);
    ASSERT_EQ(frame.has_value(), c.ok);
    if (!frame) continue;
    EXPECT_TRUE(frame->Remote);
    EXPECT_EQ(frame->Length, c.length);
    EXPECT_EQ(frame->Stamp, c.stamp);
    EXPECT_TRUE(std::all_of(frame->Data.begin(), frame->Data.end(), [](uint8_t b) { return b == 0; })) << "no data";
  }
  // The reader learns from the data frames whether the adapter stamps.
  TSlcanLineReader reader;
  Feed(reader, "r12320000\rt1231AA0100\rr12320105\rt1231AA\rr12320000\r");
  std::vector<std::optional<uint16_t>> stamps;
  for (const TSlcanLine& line : ReadAll(reader)) {
    ASSERT_EQ(line.Kind, TSlcanLineKind::Received) << line.Bytes;
    stamps.push_back(line.Frame.Stamp);
  }
  EXPECT_EQ(stamps, (std::vector<std::optional<uint16_t>>{std::nullopt, 0x0100, 0x0105, std::nullopt, std::nullopt}));
}

TEST(SlcanFrameLine, WhatIsSentReadsBackAsTheSameFrame) {
  const uint8_t data[8] = {0x00, 0x7F, 0x80, 0xFF, 0x0A, 0xA0, 0x5C, 0xC5};
  for (const uint32_t id : {0x000u, 0x7FFu, 0x800u, 0x80000000u, 0x9FFFFFFFu, 0x1ABCDEFu}) {
    for (uint8_t length = 0; length <= 8; ++length) {
      const std::string line = SlcanFrameCommand(id, data, length);
      ASSERT_EQ(line.back(), '\r');
      EXPECT_TRUE(UpperCaseOnly(line)) << line;
      const std::optional<TSlcanFrame> frame = ParseSlcanFrame(line.substr(0, line.size() - 1));
      ASSERT_TRUE(frame) << line;
      EXPECT_EQ(frame->Extended, (id & 0x80000000u) != 0 || id > 0x7FF) << line;
      EXPECT_EQ(frame->Id, id & 0x1FFFFFFFu) << line;
      EXPECT_EQ(frame->Length, length);
      EXPECT_TRUE(std::equal(data, data + length, frame->Data.begin())) << line;
    }
  }
}

TEST(SlcanReader, CutsAnAdaptersBytesIntoLinesOfTheirKind) {
  TSlcanLineReader reader;
  Feed(reader, "\r\az\rZ\r\nV1013\rt1230\rF00\r\at1239\rd1230\r");
  const std::vector<TSlcanLine> lines = ReadAll(reader);
  const std::vector<std::pair<TSlcanLineKind, std::string>> expected = {
      {TSlcanLineKind::Done, "\r"},       {TSlcanLineKind::Refused, "\a"},
      {TSlcanLineKind::Queued, "z\r"},    {TSlcanLineKind::Queued, "Z\r"},
      {TSlcanLineKind::Text, "V1013\r"},  {TSlcanLineKind::Received, "t1230\r"},
      {TSlcanLineKind::Text, "F00\r"},    {TSlcanLineKind::Refused, "\a"},
      {TSlcanLineKind::BadFrame, "t1239\r"}, {TSlcanLineKind::BadFrame, "d1230\r"},
  };
  ASSERT_EQ(lines.size(), expected.size());
  for (size_t i = 0; i < lines.size(); ++i) {
    EXPECT_EQ(lines[i].Kind, expected[i].first) << i;
    EXPECT_EQ(lines[i].Bytes, expected[i].second) << i;
  }
}

TEST(SlcanStatus, TheFlagsOfFAreReadAndNothingElse) {
  EXPECT_EQ(ParseSlcanStatus("F00"), 0x00);
  EXPECT_EQ(ParseSlcanStatus("F28"), 0x28);
  EXPECT_EQ(ParseSlcanStatus("Fa0"), 0xA0);
  for (const char* other : {"F", "F0", "F000", "FGG", "V1013", "f20", ""}) EXPECT_FALSE(ParseSlcanStatus(other)) << other;
}

TEST(SlcanReader, ALineInPiecesIsOneLineOnceItsCrCame) {
  TSlcanLineReader reader;
  Feed(reader, "T00000");
  EXPECT_FALSE(reader.Next());
  Feed(reader, "123111");
  EXPECT_FALSE(reader.Next());
  Feed(reader, "\rz");
  const std::optional<TSlcanLine> line = reader.Next();
  ASSERT_TRUE(line);
  EXPECT_EQ(line->Kind, TSlcanLineKind::Received);
  EXPECT_FALSE(reader.Next());
  EXPECT_EQ(reader.Pending(), 1u);
}

TEST(SlcanReader, ABelAfterTextIsARefusalOfItsOwn) {
  TSlcanLineReader reader;
  Feed(reader, "t12\a");
  const std::vector<TSlcanLine> lines = ReadAll(reader);
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0].Kind, TSlcanLineKind::Text);
  EXPECT_EQ(lines[1].Kind, TSlcanLineKind::Refused);
}

TEST(SlcanReader, NoiseWithoutAnEndCannotHoldTheLinesBehindIt) {
  TSlcanLineReader reader;
  Feed(reader, std::string(1000, 'x') + "\rz\r");
  const std::vector<TSlcanLine> lines = ReadAll(reader);
  ASSERT_FALSE(lines.empty());
  for (size_t i = 0; i + 1 < lines.size(); ++i) {
    EXPECT_EQ(lines[i].Kind, TSlcanLineKind::Text);
    EXPECT_LE(lines[i].Bytes.size(), TSlcanLineReader::kLongestLine);
  }
  EXPECT_EQ(lines.back().Kind, TSlcanLineKind::Queued);
  EXPECT_EQ(reader.Pending(), 0u);
}

TEST(SlcanReader, ShowsControlCharactersByName) {
  EXPECT_EQ(SlcanPrintable("t1230\r\a\n\x01"), "t1230<CR><BEL><LF><01>");
}
