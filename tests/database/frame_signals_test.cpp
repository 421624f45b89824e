// A signal set in the data of a frame sent as its message: its bits and no
// other, and refused, the data untouched, where the signal is not in the
// frame, lies beyond its data, is written by a rule, or takes no such value.

#include "frame_signals.h"

#include <algorithm>
#include <array>
#include <vector>

#include "dbc_test_helpers.h"
#include "signal_codec.h"

namespace {

using TData = std::vector<uint8_t>;

TDbcDatabase Powertrain() { return ReadFixture("powertrain.dbc"); }

TEST(FrameSignals, AValueSetsTheSignalsBitsAndNoOtherAcrossByteBordersInBothByteOrders) {
  const TDbcDatabase db = Powertrain();
  const struct {
    const char* message;
    const char* signal;
    const char* value;
    TData before, after;
    double physical;
    bool rounded;
  } cases[] = {
      // Intel, 16 bits from bit 0: 1000 rpm at 0.25 is raw 4000 = 0FA0h.
      {"EngineData", "EngineSpeed", "1000", TData(8, 0xFF), {0xA0, 0x0F, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}, 1000, false},
      // Intel, signed 12 bits from bit 24: -1.5 Nm at 0.5 is raw -3 = FFDh.
      {"EngineData", "Torque", "-1.5", TData(8, 0x00), {0, 0, 0, 0xFD, 0x0F, 0, 0, 0}, -1.5, false},
      // Rounded to the resolution: 33.33 % at 0.1 is raw 333.
      {"EngineData", "ThrottlePos", "33.33", TData(8, 0x00), {0, 0, 0, 0, 0xD0, 0x14, 0, 0}, 33.3, true},
      // Motorola, 16 bits whose most significant bit is bit 15: 100 rpm at 0.1 is raw 1000 = 03E8h.
      {"GearboxInfo", "OutputSpeed", "100", TData(6, 0x00), {0, 0x03, 0xE8, 0, 0, 0}, 100, false},
      // A name of the value table: D is raw 3, in bits 3 down to 0 of byte 0.
      {"GearboxInfo", "Gear", "D", TData(6, 0xF0), {0xF3, 0xF0, 0xF0, 0xF0, 0xF0, 0xF0}, 3, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.message) + "." + c.signal + " = " + c.value);
    const TDbcMessage& m = MessageNamed(db, c.message);
    TData data = c.before;
    const TSignalSetting set = SetSignal(m, static_cast<std::size_t>(SignalIndex(m, c.signal)), c.value, data.data(),
                                         data.size(), {});
    ASSERT_TRUE(set.Ok) << set.Error;
    EXPECT_EQ(data, c.after);
    EXPECT_DOUBLE_EQ(set.Entry.Physical, c.physical);
    EXPECT_EQ(set.Entry.Rounded, c.rounded);
  }
}

TEST(FrameSignals, WhatCannotBeSetIsRefusedWithWhyAndTheDataStayAsTheyWere) {
  const TDbcDatabase db = Powertrain();
  const TDbcDatabase mux = ReadFixture("multiplexed.dbc");
  TFrameRules counterAndChecksum;
  counterAndChecksum.Counter = {true, 6, 0, 4, 0, 14, 1};
  counterAndChecksum.Checksum = {TChecksumAlg::Crc8, 7, false, 0};
  // SensorMux with MuxId 1: Pressure is in the frame, Temperature is not.
  const TData muxOne{0x01, 0, 0, 0, 0, 0, 0, 0xA5};
  const struct {
    const TDbcDatabase* db;
    const char* message;
    const char* signal;
    const char* value;
    TData data;
    TFrameRules rules;
    std::string error;
  } cases[] = {
      {&db, "EngineData", "CoolantTemp", "300", TData(8, 0), {}, "300 degC lies outside CoolantTemp's range -40 to 215 degC"},
      {&db, "EngineData", "CoolantTemp", "warm", TData(8, 0), {},
       "\"warm\" is not a number, and CoolantTemp has no named values"},
      {&db, "EngineData", "EngineData_Counter", "3", TData(8, 0), counterAndChecksum,
       "EngineData_Counter shares its bits with the frame's counter, which the counter rule sets at every transmission"},
      {&db, "EngineData", "EngineData_Checksum", "3", TData(8, 0), counterAndChecksum,
       "EngineData_Checksum shares its bits with the frame's checksum, which the checksum rule computes at every "
       "transmission"},
      {&db, "EngineData", "EngineData_Checksum", "3", TData(6, 0), {},
       "EngineData_Checksum reaches byte 7, beyond the frame's 6 data bytes"},
      {&mux, "SensorMux", "Temperature", "20", muxOne, {},
       "Temperature is not in the frame while MuxId is 1: it is sent when MuxId is 0"},
      // Extended multiplexing: Channel is there only while Service is 1.
      {&mux, "ServiceMux", "ChannelB_Value", "10", TData{0x02, 0, 0, 0, 0, 0, 0, 0}, {},
       "ChannelB_Value is not in the frame while its multiplexor Channel is not in it either"},
      {&mux, "ServiceMux", "ChannelB_Value", "10", TData{0x01, 0, 0, 0, 0, 0, 0, 0}, {},
       "ChannelB_Value is not in the frame while Channel is 0: it is sent when Channel is 1 to 3 or 8 to 9"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.error);
    const TDbcMessage& m = MessageNamed(*c.db, c.message);
    TData data = c.data;
    const TSignalSetting set =
        SetSignal(m, static_cast<std::size_t>(SignalIndex(m, c.signal)), c.value, data.data(), data.size(), c.rules);
    EXPECT_FALSE(set.Ok);
    EXPECT_EQ(set.Error, c.error);
    EXPECT_EQ(data, c.data) << "a refused value changed the data";
  }
}

TEST(FrameSignals, AMultiplexorSetSwitchesWhichSignalsMayBeSet) {
  const TDbcDatabase db = ReadFixture("multiplexed.dbc");
  const TDbcMessage& m = MessageNamed(db, "SensorMux");
  TData data{0x01, 0, 0, 0, 0, 0, 0, 0};
  const auto lock = [&](const char* name) {
    return SignalLock(m, static_cast<std::size_t>(SignalIndex(m, name)), data.data(), data.size(), {});
  };
  EXPECT_EQ(lock("Pressure"), "");
  EXPECT_NE(lock("Temperature"), "");
  ASSERT_TRUE(SetSignal(m, static_cast<std::size_t>(SignalIndex(m, "MuxId")), "Climate", data.data(), data.size(), {}).Ok);
  EXPECT_EQ(data[0], 0x00);
  EXPECT_EQ(lock("Temperature"), "");
  EXPECT_EQ(lock("Humidity"), "");
  EXPECT_NE(lock("Pressure"), "");
  EXPECT_EQ(lock("Status"), "") << "a signal no multiplexor switches is always there";
}

// A checksum fills one, two or four bytes (ChecksumWidth), and the worker
// writes all of them at every transmission: a value set in any of them
// would never reach the wire.
TEST(FrameSignals, AChecksumLocksEveryByteItFillsAndNoOther) {
  const TDbcDatabase db = ReadFixture("bytes.dbc");
  const TDbcMessage& m = MessageNamed(db, "Bytes");
  const struct {
    TChecksumAlg alg;
    uint8_t byte;
    std::vector<int> locked;  // the signals Bn whose byte the checksum fills
  } cases[] = {
      {TChecksumAlg::Xor, 2, {2}},
      {TChecksumAlg::Crc8H2F, 7, {7}},
      {TChecksumAlg::Crc16Ccitt, 2, {2, 3}},
      {TChecksumAlg::Crc16Ccitt, 6, {6, 7}},
      {TChecksumAlg::Crc32P4, 0, {0, 1, 2, 3}},
      {TChecksumAlg::Crc32P4, 4, {4, 5, 6, 7}},
  };
  const std::string why = " shares its bits with the frame's checksum, which the checksum rule computes at every "
                          "transmission";
  for (const auto& c : cases) {
    TFrameRules rules;
    rules.Checksum = {c.alg, c.byte, false, 0};
    for (int b = 0; b < 8; ++b) {
      const std::string name = "B" + std::to_string(b);
      SCOPED_TRACE("checksum at byte " + std::to_string(c.byte) + " of width " +
                   std::to_string(ChecksumWidth(c.alg)) + ", signal " + name);
      const bool locked = std::find(c.locked.begin(), c.locked.end(), b) != c.locked.end();
      const TData before{0x10, 0x11, 0x12, 0x13, 0x14, 0x15, 0x16, 0x17};
      TData data = before;
      const TSignalSetting set =
          SetSignal(m, static_cast<std::size_t>(SignalIndex(m, name)), "200", data.data(), data.size(), rules);
      EXPECT_EQ(set.Ok, !locked);
      EXPECT_EQ(set.Error, locked ? name + why : "");
      TData expected = before;
      if (!locked) expected[static_cast<std::size_t>(b)] = 200;
      EXPECT_EQ(data, expected);
    }
  }
}

TEST(FrameSignals, RulesWriteASignalWhereTheyShareABit) {
  TDbcSignal motorola = Field(11, 4, true);  // bits 11 down to 8: byte 1, bits 0 to 3
  TFrameRules rules;
  rules.Counter = {true, 1, 3, 2, 0, 3, 1};  // byte 1, bits 3 and 4
  EXPECT_TRUE(RuleWritesSignal(motorola, rules));
  rules.Counter.Start = 4;
  EXPECT_FALSE(RuleWritesSignal(motorola, rules));
  rules.Checksum = {TChecksumAlg::Xor, 1, false, 0};
  EXPECT_TRUE(RuleWritesSignal(motorola, rules));
  EXPECT_FALSE(RuleWritesSignal(Field(0, 8, false), rules));
}

}  // namespace
