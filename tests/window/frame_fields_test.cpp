// The frame dialog's fields read into a frame, and the byte cells' edits:
// what is accepted, and every refusal with its message.

#include <gtest/gtest.h>

#include "frame_fields.h"
#include "rule_makers.h"

namespace {

TFrameContent Frame(uint32_t id, uint32_t period, std::initializer_list<uint8_t> data, TFrameRules rules = {}) {
  TFrameContent frame;
  frame.CanId = id;
  frame.Period = period;
  for (uint8_t byte : data) frame.Data[frame.Length++] = byte;
  frame.Rules = rules;
  return frame;
}

TEST(FrameFields, AFrameShowsAsFieldsAndReadsBackTheSame) {
  const TFrameContent frames[] = {
      Frame(0x1A0, 100, {0x11, 0x22, 0x33}),
      Frame(0x80012345, 65535, {}),
      Frame(0x7FF, 0, {0, 0, 0x11, 0x22, 0x33, 0x44, 0x55, 0x66},
            {Counter(1, 0, 4, 0, 14), Checksum(TChecksumAlg::Crc8H2F, 0, 0x1234)}),
  };
  for (const TFrameContent& frame : frames) {
    const TFrameFields fields = FieldsOf(frame);
    const TFrameFromFields read = FrameFromFields(fields);
    EXPECT_EQ(read.Error, "") << fields.Id;
    EXPECT_EQ(read.Frame, frame) << fields.Id;
  }
  const TFrameFields shown = FieldsOf(frames[2]);
  EXPECT_EQ(shown.Id, "7FF");
  EXPECT_FALSE(shown.Extended);
  EXPECT_EQ(shown.Data, "00 00 11 22 33 44 55 66");
  EXPECT_EQ(shown.Rules, "counter=1.0/4:0-14 checksum=0:crc8h2f@1234");
  EXPECT_EQ(FieldsOf(frames[1]).Id, "00012345");
  EXPECT_TRUE(FieldsOf(frames[1]).Extended);
}

TEST(FrameFields, AcceptsWhatAnOperatorTypes) {
  struct TCase {
    TFrameFields Fields;
    TFrameContent Want;
  };
  const TCase cases[] = {
      {{"1a0", false, 100, "11 22 33", ""}, Frame(0x1A0, 100, {0x11, 0x22, 0x33})},
      {{" 7ff ", false, 0, "112233", ""}, Frame(0x7FF, 0, {0x11, 0x22, 0x33})},
      {{"1FFFFFFF", true, 5, "--", ""}, Frame(0x9FFFFFFF, 5, {})},
      {{"800", true, 5, "", ""}, Frame(0x80000800, 5, {})},
      {{"100", false, 10, "00 00", "  counter=1.4/4  "}, Frame(0x100, 10, {0, 0}, {Counter(1, 4, 4, 0, 15), {}})},
  };
  for (const TCase& c : cases) {
    const TFrameFromFields read = FrameFromFields(c.Fields);
    EXPECT_EQ(read.Error, "") << c.Fields.Id;
    EXPECT_EQ(read.Frame, c.Want) << c.Fields.Id;
  }
}

TEST(FrameFields, RefusesWithAMessage) {
  struct TCase {
    TFrameFields Fields;
    const char* Error;
  };
  const TCase cases[] = {
      {{"", false, 100, "", ""}, "The identifier \"\" is not a hexadecimal number of up to 8 digits."},
      {{"12G", false, 100, "", ""}, "The identifier \"12G\" is not a hexadecimal number of up to 8 digits."},
      {{"1 2", false, 100, "", ""}, "The identifier \"1 2\" is not a hexadecimal number of up to 8 digits."},
      {{"800", false, 100, "", ""}, "An 11-bit identifier goes up to 7FF; 800 needs the 29-bit box."},
      {{"20000000", true, 100, "", ""}, "The identifier 20000000 does not fit into 29 bits: it goes up to 1FFFFFFF."},
      {{"100", false, 65536, "", ""}, "The period 65536 ms is not 0 to 65535 ms."},
      {{"100", false, -1, "", ""}, "The period -1 ms is not 0 to 65535 ms."},
      {{"100", false, 1, "1 22", ""}, "The data bytes \"1 22\" are not pairs of hexadecimal digits such as 11 22 33."},
      {{"100", false, 1, "11,22", ""}, "The data bytes \"11,22\" are not pairs of hexadecimal digits such as 11 22 33."},
      {{"100", false, 1, "-- 11", ""}, "The data bytes \"-- 11\" are not pairs of hexadecimal digits such as 11 22 33."},
      {{"100", false, 1, "11 22 33 44 55 66 77 88 99", ""}, "\"11 22 33 44 55 66 77 88 99\" is 9 data bytes; a frame holds at most 8."},
      {{"100", false, 1, "11", "count=1.0/4"},
       "Rules: \"count=1.0/4\" is not a rule such as counter=1.0/4:0-14 or checksum=0:crc8h2f@1234."},
      {{"100", false, 1, "11 22", "checksum=1:md5"}, "Rules: the rule \"checksum=1:md5\": the algorithm \"md5\" is not one of xor, sum, crc8, crc8h2f, crc16ccitt, crc32p4."},
      {{"100", false, 1, "11 22", "counter=2.0/4"}, "Rules: the counter's byte 2 lies beyond the frame's 2 data bytes."},
      {{"100", false, 1, "11 22", "counter=0.0/4 counter=1.0/4"}, "Rules: a second counter rule \"counter=1.0/4\": a frame has one at most."},
      {{"100", false, 1, "11 22", "counter=0.0/4 checksum=0:xor"}, "Rules: the counter lies in the checksum's byte 0."},
  };
  for (const TCase& c : cases) {
    const TFrameFromFields read = FrameFromFields(c.Fields);
    EXPECT_EQ(read.Error, c.Error) << c.Fields.Id << " / " << c.Fields.Data << " / " << c.Fields.Rules;
    EXPECT_EQ(read.Frame, TFrameContent{});
  }
}

TEST(FrameFields, AByteBeyondTheLengthExtendsTheFrameAndDeleteShortensIt) {
  const TFrameContent frame = Frame(0x100, 10, {0x11, 0x22});
  EXPECT_EQ(WithDataByte(frame, 1, 0xAB), Frame(0x100, 10, {0x11, 0xAB}));
  EXPECT_EQ(WithDataByte(frame, 2, 0xAB), Frame(0x100, 10, {0x11, 0x22, 0xAB}));
  EXPECT_EQ(WithDataByte(frame, 7, 0x77), Frame(0x100, 10, {0x11, 0x22, 0, 0, 0, 0, 0, 0x77}));
  EXPECT_EQ(WithDataByte(frame, 8, 0x77), frame);
  // Bytes once shortened away come back as 00, not as they were.
  EXPECT_EQ(WithDataByte(WithoutLastByte(frame), 2, 0xAB), Frame(0x100, 10, {0x11, 0, 0xAB}));
  EXPECT_EQ(WithoutLastByte(Frame(0x100, 10, {})), Frame(0x100, 10, {}));
}

TEST(FrameFields, TheHintShowsThePeriodAndTheRules) {
  EXPECT_EQ(FrameHint(Frame(0x100, 250, {1})), "Period: 250 ms");
  EXPECT_EQ(FrameHint(Frame(0x100, 10, {1, 2}, {Counter(1, 0, 4, 0, 14), Checksum(TChecksumAlg::Xor, 0)})),
            "Period: 10 ms\nRules: counter=1.0/4:0-14 checksum=0:xor");
}

}  // namespace
