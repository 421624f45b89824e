// Counters and checksums as the worker puts them into each frame: the
// algorithms against their published check values and frames worked out by
// hand, the counter's steps and wrap, the rules' checks and their packing.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "frame_rules.h"
#include "rule_makers.h"

namespace {

std::vector<uint8_t> Ascii(const std::string& text) { return std::vector<uint8_t>(text.begin(), text.end()); }

TEST(FrameRules, TheAlgorithmsGiveTheirCheckValues) {
  const struct {
    TChecksumAlg alg;
    std::vector<uint8_t> bytes;
    uint32_t expected;
  } cases[] = {
      {TChecksumAlg::Crc8, Ascii("123456789"), 0x4B},     // CRC-8 SAE J1850
      {TChecksumAlg::Crc16Ccitt, Ascii("123456789"), 0x29B1},     // CRC-16/CCITT-FALSE
      {TChecksumAlg::Crc32P4, Ascii("123456789"), 0x1697D06A},    // CRC-32P4 (CRC-32/AUTOSAR)
      {TChecksumAlg::Crc16Ccitt, {}, 0xFFFF},
      {TChecksumAlg::Crc32P4, {}, 0x00000000},
      {TChecksumAlg::Crc8H2F, Ascii("123456789"), 0xDF},  // CRC-8H2F
      {TChecksumAlg::Xor, Ascii("123456789"), 0x31},
      {TChecksumAlg::Sum, Ascii("123456789"), 0xDD},      // 477 modulo 256
      {TChecksumAlg::Sum, {0xFF, 0x02}, 0x01},
      {TChecksumAlg::Xor, {0xF0, 0x0F, 0xFF}, 0x00},
      // Nothing to cover: the start value with the final exclusive or.
      {TChecksumAlg::Crc8, {}, 0x00},
      {TChecksumAlg::Crc8H2F, {}, 0x00},
      {TChecksumAlg::Xor, {}, 0x00},
      {TChecksumAlg::None, Ascii("123456789"), 0x00},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.alg));
    EXPECT_EQ(ChecksumOf(c.alg, c.bytes.data(), c.bytes.size()), c.expected);
  }
}

// Frames as they go out, worked out by hand (CRC by a separate plain
// implementation): the counter put in, the bits around it kept, then the
// checksum over the data identifier (low byte first) and every other byte.
TEST(FrameRules, FramesGoOutWithTheCounterAndChecksumPutIn) {
  const struct {
    const char* what;
    TFrameRules rules;
    uint8_t counter;
    std::vector<uint8_t> data;
    std::vector<uint8_t> sent;
  } cases[] = {
      {"the example: counter 1.0/4:0-14, crc8h2f over data identifier 1234h",
       {Counter(1, 0, 4, 0, 14), Checksum(TChecksumAlg::Crc8H2F, 0, 0x1234)},
       0,
       {0x00, 0x00, 0x11, 0x22, 0x33, 0x44, 0x55, 0x66},
       {0x64, 0x00, 0x11, 0x22, 0x33, 0x44, 0x55, 0x66}},
      {"the example, counter at 1",
       {Counter(1, 0, 4, 0, 14), Checksum(TChecksumAlg::Crc8H2F, 0, 0x1234)},
       1,
       {0x00, 0x00, 0x11, 0x22, 0x33, 0x44, 0x55, 0x66},
       {0x90, 0x01, 0x11, 0x22, 0x33, 0x44, 0x55, 0x66}},
      {"the example, counter at 14, the checksum byte's old value ignored",
       {Counter(1, 0, 4, 0, 14), Checksum(TChecksumAlg::Crc8H2F, 0, 0x1234)},
       14,
       {0xAA, 0xF0, 0x11, 0x22, 0x33, 0x44, 0x55, 0x66},
       {0x05, 0xFE, 0x11, 0x22, 0x33, 0x44, 0x55, 0x66}},
      {"counter in bits 2 to 4 keeps the other bits, crc8 in the last byte, no data identifier",
       {Counter(0, 2, 3, 0, 7), Checksum(TChecksumAlg::Crc8, 4)},
       5,
       {0xA5, 0x01, 0x02, 0x03, 0x00},
       {0xB5, 0x01, 0x02, 0x03, 0xE0}},
      {"xor without a counter", {{}, Checksum(TChecksumAlg::Xor, 2)}, 9, {0x10, 0x20, 0x77}, {0x10, 0x20, 0x30}},
      {"sum with a data identifier",
       {{}, Checksum(TChecksumAlg::Sum, 1, 0xABCD)},
       0,
       {0x01, 0x00, 0x03, 0x04},
       {0x01, 0x80, 0x03, 0x04}},
      {"a whole-byte counter", {Counter(3, 0, 8, 0, 255), {}}, 0xC3, {1, 2, 3, 4}, {1, 2, 3, 0xC3}},
      {"a counter in the top bit", {Counter(0, 7, 1, 0, 1), {}}, 1, {0x12}, {0x92}},
      {"a rule beyond the frame's bytes writes nothing",
       {Counter(5, 0, 4, 0, 15), Checksum(TChecksumAlg::Xor, 6)},
       3,
       {1, 2},
       {1, 2}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    uint8_t data[8] = {};
    std::copy(c.data.begin(), c.data.end(), data);
    ApplyRules(c.rules, c.counter, data, static_cast<uint8_t>(c.data.size()));
    EXPECT_EQ(std::vector<uint8_t>(data, data + c.data.size()), c.sent);
    EXPECT_TRUE(std::all_of(data + c.data.size(), data + 8, [](uint8_t b) { return b == 0; }));
  }
}

// The two E2E CRCs as their profiles place them, the expected values from
// crcmod (python3-crcmod) with each profile's parameters: profile 5's
// CRC-16 over the other bytes, then the data ID low byte and high byte,
// written little-endian; profile 4's CRC-32 over the bytes before and
// after it (its data ID among them), written big-endian.
TEST(FrameRules, E2eProfileFramesWorkedOut) {
  const struct {
    const char* what;
    TFrameRules rules;
    uint8_t counter;
    std::vector<uint8_t> data;
    std::vector<uint8_t> sent;
  } cases[] = {
      {"profile 5: CRC in bytes 0 and 1, counter in byte 2, data ID 1234h",
       {Counter(2, 0, 8, 0, 255), Checksum(TChecksumAlg::Crc16Ccitt, 0, 0x1234)},
       5,
       {0x00, 0x00, 0x00, 0x11, 0x22, 0x33, 0x44, 0x55},
       {0x9F, 0x40, 0x05, 0x11, 0x22, 0x33, 0x44, 0x55}},
      {"profile 5 at an offset: the bytes before the CRC come first, data ID 0123h",
       {Counter(4, 0, 8, 0, 255), Checksum(TChecksumAlg::Crc16Ccitt, 2, 0x0123)},
       5,
       {0xAA, 0xBB, 0xEE, 0xEE, 0x00, 0x11, 0x22, 0x33},
       {0xAA, 0xBB, 0xBD, 0x77, 0x05, 0x11, 0x22, 0x33}},
      {"profile 4: length 16, counter 5, data ID 00001234h, CRC in bytes 8 to 11",
       {Counter(3, 0, 8, 0, 255), Checksum(TChecksumAlg::Crc32P4, 8)},
       5,
       {0x00, 0x10, 0x00, 0x00, 0x00, 0x00, 0x12, 0x34, 0xEE, 0xEE, 0xEE, 0xEE, 0xAA, 0xBB, 0xCC, 0xDD},
       {0x00, 0x10, 0x00, 0x05, 0x00, 0x00, 0x12, 0x34, 0xC8, 0x89, 0x2E, 0x17, 0xAA, 0xBB, 0xCC, 0xDD}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_EQ(ValidateRules(c.rules, static_cast<uint8_t>(c.data.size())), "");
    std::vector<uint8_t> data = c.data;
    ApplyRules(c.rules, c.counter, data.data(), static_cast<uint8_t>(data.size()));
    EXPECT_EQ(data, c.sent);
  }
}

// A 64-byte frame whose bytes count 0 to 63: every algorithm in the last
// bytes with a counter in byte 0, and a counter in byte 63 (expected values
// from crcmod and plain sums).
TEST(FrameRules, RulesWorkAtTheEndOfA64ByteFrame) {
  const struct {
    TFrameRules rules;
    uint8_t counter;
    std::vector<uint8_t> tail;  // the frame's last bytes as they go out
  } cases[] = {
      {{Counter(0, 0, 4, 0, 15), Checksum(TChecksumAlg::Xor, 63)}, 9, {0x36}},
      {{Counter(0, 0, 4, 0, 15), Checksum(TChecksumAlg::Sum, 63)}, 9, {0xAA}},
      {{Counter(0, 0, 4, 0, 15), Checksum(TChecksumAlg::Crc8, 63)}, 9, {0xAE}},
      {{Counter(0, 0, 4, 0, 15), Checksum(TChecksumAlg::Crc8H2F, 63, 0x1234)}, 9, {0xCE}},
      {{Counter(0, 0, 4, 0, 15), Checksum(TChecksumAlg::Crc16Ccitt, 62, 0x1234)}, 9, {0x2F, 0xAB}},
      {{Counter(0, 0, 4, 0, 15), Checksum(TChecksumAlg::Crc16Ccitt, 62)}, 9, {0xF1, 0x36}},
      {{Counter(0, 0, 4, 0, 15), Checksum(TChecksumAlg::Crc32P4, 60)}, 9, {0x14, 0x4A, 0xDB, 0x83}},
      {{Counter(63, 0, 8, 0, 255), {}}, 0x5A, {0x5A}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::PrintToString(PackRules(c.rules)));
    ASSERT_EQ(ValidateRules(c.rules, 64), "");
    uint8_t data[64];
    for (int i = 0; i < 64; ++i) data[i] = static_cast<uint8_t>(i);
    ApplyRules(c.rules, c.counter, data, 64);
    EXPECT_EQ(std::vector<uint8_t>(data + 64 - c.tail.size(), data + 64), c.tail);
    EXPECT_EQ(data[0], c.rules.Counter.Byte == 0 ? 0x09 : 0x00);
  }
  // The counter in byte 63 is covered by a checksum in byte 0.
  uint8_t data[64];
  for (int i = 0; i < 64; ++i) data[i] = static_cast<uint8_t>(i);
  ApplyRules({Counter(63, 0, 8, 0, 255), Checksum(TChecksumAlg::Xor, 0)}, 0x5A, data, 64);
  EXPECT_EQ(data[0], 0x65);
  EXPECT_EQ(data[63], 0x5A);
}

TEST(FrameRules, TheCounterStepsAndWrapsWithinMinToMax) {
  const struct {
    TCounterRule rule;
    std::vector<uint8_t> sequence;  // from the first value on
  } cases[] = {
      {Counter(0, 0, 4, 0, 14), {12, 13, 14, 0, 1, 2}},
      {Counter(0, 0, 4, 3, 9, 2), {3, 5, 7, 9, 4, 6, 8, 3, 5}},
      {Counter(0, 0, 8, 0, 255), {254, 255, 0, 1}},
      {Counter(0, 0, 8, 0, 255, 254), {0, 254, 252, 250}},
      {Counter(0, 0, 1, 0, 1), {0, 1, 0, 1}},
      {Counter(0, 4, 4, 1, 15, 7), {1, 8, 15, 7, 14, 6}},
  };
  for (const auto& c : cases) {
    for (std::size_t i = 1; i < c.sequence.size(); ++i)
      EXPECT_EQ(NextCounterValue(c.rule, c.sequence[i - 1]), c.sequence[i])
          << int(c.rule.Min) << "-" << int(c.rule.Max) << "+" << int(c.rule.Step) << " after "
          << int(c.sequence[i - 1]);
  }
  // A value outside the range (the rule changed under it) starts again at MIN.
  EXPECT_EQ(NextCounterValue(Counter(0, 0, 4, 3, 9), 12), 3);
  EXPECT_EQ(NextCounterValue(Counter(0, 0, 4, 3, 9), 1), 3);
}

TEST(FrameRules, RulesThatDoNotFitTheFrameAreRefused) {
  const struct {
    TFrameRules rules;
    uint8_t length;
    std::string error;
  } cases[] = {
      {{Counter(1, 0, 4, 0, 14), Checksum(TChecksumAlg::Crc8H2F, 0, 0x1234)}, 8, ""},
      {{Counter(7, 0, 8, 0, 255, 254), Checksum(TChecksumAlg::Sum, 0)}, 8, ""},
      {{Counter(2, 0, 4, 0, 15), {}}, 2, "the counter's byte 2 lies beyond the frame's 2 data bytes"},
      {{{}, Checksum(TChecksumAlg::Xor, 1)}, 1, "the checksum's byte 1 lies beyond the frame's 1 data byte"},
      {{{}, Checksum(TChecksumAlg::Xor, 0)}, 0, "the checksum's byte 0 lies beyond the frame's 0 data bytes"},
      {{Counter(0, 0, 0, 0, 0), {}}, 8, "the counter's width 0 is not 1 to 8"},
      {{Counter(0, 0, 9, 0, 255), {}}, 8, "the counter's width 9 is not 1 to 8"},
      {{Counter(0, 6, 4, 0, 15), {}}, 8, "the counter's bits 6 to 9 do not fit into one byte"},
      {{Counter(0, 0, 4, 9, 3), {}}, 8, "the counter's MIN 9 is above its MAX 3"},
      {{Counter(0, 0, 4, 0, 16), {}}, 8, "the counter's MAX 16 does not fit into 4 bits"},
      {{Counter(0, 0, 1, 0, 2), {}}, 8, "the counter's MAX 2 does not fit into 1 bit"},
      {{Counter(0, 0, 4, 5, 5), {}}, 8, "the counter's MIN and MAX are both 5: it has nothing to count"},
      {{Counter(0, 0, 4, 0, 14, 0), {}}, 8, "the counter's STEP 0 is not 1 to 14"},
      {{Counter(0, 0, 4, 0, 14, 15), {}}, 8, "the counter's STEP 15 is not 1 to 14"},
      {{Counter(3, 0, 4, 0, 15), Checksum(TChecksumAlg::Crc8, 3)}, 8, "the counter lies in the checksum's byte 3"},
      {{{}, {static_cast<TChecksumAlg>(7), 0, false, 0}}, 8, "the checksum's algorithm is unknown"},
      // The bytes of an FD frame, and the checksums of more than one byte.
      {{Counter(63, 0, 8, 0, 255), Checksum(TChecksumAlg::Crc8, 0)}, 64, ""},
      {{Counter(64, 0, 8, 0, 255), {}}, 64, "the counter's byte 64 lies beyond the frame's 64 data bytes"},
      {{Counter(0, 0, 4, 0, 15), Checksum(TChecksumAlg::Crc16Ccitt, 62, 0x1234)}, 64, ""},
      {{{}, Checksum(TChecksumAlg::Crc16Ccitt, 63)}, 64, "the checksum's bytes 63 to 64 lie beyond the frame's 64 data bytes"},
      {{{}, Checksum(TChecksumAlg::Crc32P4, 5)}, 8, "the checksum's bytes 5 to 8 lie beyond the frame's 8 data bytes"},
      {{{}, Checksum(TChecksumAlg::Crc32P4, 4)}, 8, ""},
      {{Counter(6, 0, 4, 0, 15), Checksum(TChecksumAlg::Crc32P4, 4)}, 8,
       "the counter's byte 6 lies in the checksum's bytes 4 to 7"},
      {{Counter(1, 0, 4, 0, 15), Checksum(TChecksumAlg::Crc16Ccitt, 0)}, 8,
       "the counter's byte 1 lies in the checksum's bytes 0 to 1"},
      {{{}, Checksum(TChecksumAlg::Crc32P4, 0, 0x1234)}, 8,
       "crc32p4 takes no data identifier: E2E profile 4 carries its data ID among the data bytes"},
  };
  for (const auto& c : cases) EXPECT_EQ(ValidateRules(c.rules, c.length), c.error) << c.error;
}

TEST(FrameRules, PackingKeepsEveryRuleThatFits) {
  const TFrameRules cases[] = {
      {},
      {Counter(1, 0, 4, 0, 14), Checksum(TChecksumAlg::Crc8H2F, 0, 0x1234)},
      {Counter(7, 7, 1, 0, 1), Checksum(TChecksumAlg::Xor, 6)},
      {Counter(0, 0, 8, 0, 255, 254), Checksum(TChecksumAlg::Sum, 7, 0xFFFF)},
      {Counter(4, 3, 5, 17, 30, 13), Checksum(TChecksumAlg::Crc8, 0, 0x0000)},
      {Counter(6, 2, 6, 0, 63, 62), {}},
      {{}, Checksum(TChecksumAlg::Crc8H2F, 7, 0x8001)},
  };
  for (const TFrameRules& rules : cases) {
    EXPECT_EQ(UnpackRules(PackRules(rules)), rules) << PackRules(rules);
    EXPECT_EQ(rules.Any(), rules.Counter.On || rules.Checksum.Alg != TChecksumAlg::None);
  }
  // Each field has bits of its own: a change of one changes the word.
  const TFrameRules base = cases[1];
  TFrameRules other = base;
  other.Checksum.DataId = 0x1235;
  EXPECT_NE(PackRules(other), PackRules(base));
  other = base;
  other.Counter.Step = 2;
  EXPECT_NE(PackRules(other), PackRules(base));
}

// Every byte of a 64-byte frame, every algorithm, every counter field, the
// counter's numbers and the data identifier at their edges: the 64 bits of
// the word hold them all.
TEST(FrameRules, PackingCoversTheWholeRange) {
  for (uint8_t byte = 0; byte < 64; ++byte) {
    for (uint8_t start = 0; start < 8; ++start)
      for (uint8_t width = 1; start + width <= 8; ++width) {
        const uint8_t top = static_cast<uint8_t>((1u << width) - 1u);
        for (const auto& [min, max] : {std::pair<uint8_t, uint8_t>{0, top}, {0, 1}, {static_cast<uint8_t>(top - 1), top}}) {
          if (min >= max) continue;
          const TFrameRules rules{Counter(byte, start, width, min, max, static_cast<uint8_t>(max - min)), {}};
          ASSERT_EQ(ValidateRules(rules, 64), "");
          ASSERT_EQ(UnpackRules(PackRules(rules)), rules) << int{byte} << "." << int{start} << "/" << int{width};
        }
      }
    for (uint8_t alg = 1; alg <= 6; ++alg) {
      const auto algorithm = static_cast<TChecksumAlg>(alg);
      if (byte + ChecksumWidth(algorithm) > 64) continue;
      for (const uint16_t id : {0x0000, 0x0001, 0x8000, 0xFFFF, 0x1234}) {
        const bool withId = algorithm != TChecksumAlg::Crc32P4;
        const TFrameRules rules{Counter(byte == 0 ? 63 : 0, 7, 1, 0, 1),
                                withId ? Checksum(algorithm, byte, id) : Checksum(algorithm, byte)};
        ASSERT_EQ(ValidateRules(rules, 64), "") << int{byte} << " " << int{alg};
        ASSERT_EQ(UnpackRules(PackRules(rules)), rules) << int{byte} << " " << int{alg} << " " << id;
      }
    }
  }
}

}  // namespace
