// Frames heard on the bus read back as their messages: values with units
// and value names, multiplexed signals only where selected, nothing read
// beyond the data, identifiers found in either form.

#include "frame_decode.h"

#include <gtest/gtest.h>

#include "dbc_test_helpers.h"

namespace {

const char* const kStatements =
    "BO_ 291 Engine: 8 A\n"
    " SG_ Speed : 0|16@1+ (0.5,0) [0|300] \"km/h\" B\n"
    " SG_ Gear : 16|4@1+ (1,0) [0|15] \"\" B\n"
    " SG_ Temp : 24|8@1- (1,-40) [-40|200] \"degC\" B\n"
    " SG_ Throttle : 32|10@1+ (0.1,0) [0|100] \"%\" B\n"
    "BO_ 2147484672 Mux: 8 A\n"
    " SG_ Page M : 0|8@1+ (1,0) [0|255] \"\" B\n"
    " SG_ Left m0 : 8|8@1+ (1,0) [0|255] \"\" B\n"
    " SG_ Right m1 : 8|8@1+ (1,0) [0|255] \"\" B\n"
    "VAL_ 291 Gear 0 \"Park\" 3 \"Drive\" ;\n";

TEST(FrameDecode, ValuesComeWithTheirUnitsAndValueNames) {
  const TDbcDatabase db = ReadText(kStatements);
  const uint8_t data[8] = {0x11, 0x01, 0x03, 0xFF, 0x4D, 0x01};
  const auto decoded = DecodeSignals(MessageNamed(db, "Engine"), data, 8);
  ASSERT_EQ(decoded.size(), 4u);
  EXPECT_EQ(decoded[0].Signal->Name, "Speed");
  EXPECT_DOUBLE_EQ(decoded[0].Physical, 0x0111 * 0.5);
  EXPECT_EQ(DecodedValueText(decoded[0]), "136.5 km/h");
  EXPECT_EQ(DecodedValueText(decoded[1]), "3 Drive");
  // Signed: FFh is -1, and the offset takes it to -41.
  EXPECT_EQ(DecodedValueText(decoded[2]), "-41 degC");
  // 333 * 0.1 in the factor's decimals, not as the double it is.
  EXPECT_EQ(DecodedValueText(decoded[3]), "33.3 %");
}

TEST(FrameDecode, AFrameShorterThanItsMessageGivesOnlyTheSignalsItHolds) {
  const TDbcDatabase db = ReadText(kStatements);
  const uint8_t data[3] = {0x02, 0x00, 0x00};
  const auto decoded = DecodeSignals(MessageNamed(db, "Engine"), data, 3);
  ASSERT_EQ(decoded.size(), 2u);
  EXPECT_EQ(decoded[1].Signal->Name, "Gear");
  EXPECT_EQ(DecodedValueText(decoded[1]), "0 Park");
}

TEST(FrameDecode, AMultiplexedSignalIsReadOnlyWhereItsMultiplexorSelectsIt) {
  const TDbcDatabase db = ReadText(kStatements);
  const TDbcMessage& mux = MessageNamed(db, "Mux");
  const uint8_t page1[8] = {1, 42};
  const auto decoded = DecodeSignals(mux, page1, 8);
  ASSERT_EQ(decoded.size(), 2u);
  EXPECT_EQ(decoded[1].Signal->Name, "Right");
  EXPECT_EQ(decoded[1].Bits, 42u);
}

TEST(FrameDecode, TheIndexFindsAMessageByEitherFormOfItsIdentifierAndByName) {
  const TDbcDatabase db = ReadText(kStatements);
  TMessageIndex index;
  index.Add(db);
  ASSERT_NE(index.Find(0x123u), nullptr);
  EXPECT_EQ(index.Find(0x123u)->Name, "Engine");
  // 400h as a 29-bit frame: with bit 31, or without it (above 7FFh it can
  // only be one)...
  ASSERT_NE(index.Find(0x80000400u), nullptr);
  EXPECT_EQ(index.Find(0x80000400u)->Name, "Mux");
  // ...but 400h in the 11-bit form is another identifier.
  EXPECT_EQ(index.Find(0x400u), nullptr);
  EXPECT_EQ(index.Find(0x80000123u), nullptr);
  EXPECT_EQ(index.Find(std::string_view("Mux")), index.Find(0x80000400u));
  EXPECT_EQ(index.Find(std::string_view("Nope")), nullptr);
}

}  // namespace
