// Counters and checksums a database names: by E2E attributes, by the
// names real databases use, with the algorithm from an attribute or a
// comment; and what is left to the operator, with why.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "checksum_forms.h"
#include "database_rules.h"
#include "dbc_test_helpers.h"

namespace {

TCounterRule Counter(uint8_t byte, uint8_t start, uint8_t width, uint8_t min, uint8_t max) {
  return {true, byte, start, width, min, max, 1};
}

TChecksumRule Checksum(TChecksumAlg alg, uint8_t byte, int dataId = -1) {
  return {alg, byte, dataId >= 0, static_cast<uint16_t>(dataId < 0 ? 0 : dataId)};
}

TEST(DatabaseRules, NamesThatMakeACounterOrAChecksum) {
  const struct {
    const char* name;
    TSignalRole role;
  } cases[] = {
      {"COUNTER", TSignalRole::Counter},          {"Counter", TSignalRole::Counter},
      {"ACC_06_BZ", TSignalRole::Counter},        {"EngineData_Counter", TSignalRole::Counter},
      {"Yaw_AliveCounter", TSignalRole::Counter}, {"RollingCounter", TSignalRole::Counter},
      {"MsgCounter", TSignalRole::Counter},       {"ESP_CNT", TSignalRole::Counter},
      {"Shift_ALIV", TSignalRole::Counter},       {"ALIV_ST_KL", TSignalRole::Counter},
      {"TorqueCtr", TSignalRole::None},           {"ErrorCounter", TSignalRole::None},
      {"Discount", TSignalRole::None},            {"CHECKSUM", TSignalRole::Checksum},
      {"DI_torque1Checksum", TSignalRole::Checksum}, {"LampCrc", TSignalRole::Checksum},
      {"CRC_ST_KL", TSignalRole::Checksum},       {"ABS_CS", TSignalRole::Checksum},
      {"Clu_CHK", TSignalRole::Checksum},         {"CF_Clu_Chksum", TSignalRole::Checksum},
      {"Focus", TSignalRole::None},               {"Crcx", TSignalRole::None},
  };
  for (const auto& c : cases) EXPECT_EQ(RoleByName(c.name).Role, c.role) << c.name;
  EXPECT_EQ(RoleByName("ACC_06_BZ").Why, "its name ends in _BZ");
  EXPECT_EQ(RoleByName("ALIV_ST_KL").Why, "its name begins with ALIV_");
  EXPECT_EQ(RoleByName("Counter").Why, "its name is Counter");
}

TEST(DatabaseRules, AlgorithmsByNameAndInComments) {
  const struct {
    const char* text;
    bool comment;
    const char* form;  // "" for none
  } cases[] = {
      {"CRC8H2F", false, "crc8h2f"},   {"crc-8h2f", false, "crc8h2f"}, {"CRC-8/SAE-J1850", false, "crc8"},
      {"xor", false, "xor"},           {"PROFILE_05", false, "crc16ccitt"},  {"P04", false, "crc32p4"},
      {"E2E_P01", false, "e2e-p01"},   {"P2", false, "e2e-p02"},        {"md5", false, ""},
      {"CRC8 SAE J1850 over bytes 0 to 6", true, "crc8"},
      {"CRC-8, polynomial 0x2F (AUTOSAR)", true, "crc8h2f"},
      {"Checksum: XOR of bytes 0 to 4", true, "xor"},
      {"Checksum = sum of bytes 0 to 7, modulo 256", true, "sum"},
      {"CRC-16/CCITT-FALSE, E2E profile 5", true, "crc16ccitt"},
      {"Checksum of the message", true, ""},
      {"Prüfsumme", true, ""},
  };
  for (const auto& c : cases) {
    const TChecksumForm* form = c.comment ? ChecksumFormInText(c.text) : ChecksumFormNamed(c.text);
    EXPECT_EQ(form ? std::string(form->Name) : "", c.form) << c.text;
  }
  EXPECT_EQ(ChecksumFormNamed("CRC8")->Alg, TChecksumAlg::Crc8);
  EXPECT_EQ(ChecksumFormNamed("P05")->Bytes, 2);
  EXPECT_EQ(ChecksumFormNamed("P05")->Alg, TChecksumAlg::Crc16Ccitt);
  EXPECT_EQ(ChecksumFormNamed("P04")->Bytes, 4);
  EXPECT_EQ(ChecksumFormNamed("P04")->Alg, TChecksumAlg::Crc32P4);
  EXPECT_EQ(ChecksumFormNamed("P01")->Alg, TChecksumAlg::None);
}

TEST(DatabaseRules, TheRulesOfEachMessageAndWhy) {
  const TDbcDatabase e2e = ReadFixture("e2e.dbc");
  const TDbcDatabase powertrain = ReadFixture("powertrain.dbc");
  const struct {
    const TDbcDatabase* db;
    const char* message;
    TFrameRules rules;
    std::vector<std::string> notes;
  } cases[] = {
      {&e2e, "BrakeCommand", {Counter(1, 0, 4, 0, 14), Checksum(TChecksumAlg::Crc8H2F, 0, 0x1234)},
       {"a counter in byte 1, bits 0 to 3, counting 0 to 14: signal CommandCounter, the attribute E2ECounterSignal names it",
        "a crc8h2f checksum in byte 0 over the data ID 1234h: signal CommandCrc, the attribute E2ECrcSignal names it; "
        "the algorithm from the attribute E2EProfile \"CRC8H2F\", the data ID from the attribute E2EDataId"}},
      {&e2e, "WheelTorque", {Counter(2, 0, 4, 0, 15), Checksum(TChecksumAlg::Crc16Ccitt, 0, 0x0123)},
       {"a counter in byte 2, bits 0 to 3, counting 0 to 15: signal TorqueCtr, the attribute E2ECounterSignal names it",
        "a crc16ccitt checksum in bytes 0 to 1 over the data ID 0123h: signal TorqueCrc, the attribute E2ECrcSignal "
        "names it; the algorithm from the attribute E2EProfile \"PROFILE_05\", the data ID from the attribute "
        "E2EDataId"}},
      {&e2e, "ParkBrake", {Counter(1, 0, 4, 0, 14), {}},
       {"a counter in byte 1, bits 0 to 3, counting 0 to 14: signal ParkCtr, the attribute E2ECounterSignal names it",
        "signal ParkCrc is a checksum (the attribute E2ECrcSignal names it), left to you: E2E profile 1, whose CRC-8 "
        "starts from 00h and takes the data ID in one of four modes: no checksum rule computes it"}},
      {&e2e, "Steering", {},
       {"signal Steering_CNT is a counter (its name ends in _CNT), left to you: its bits cross a byte border",
        "signal Steering_CRC is a checksum (its name ends in CRC), left to you: the database names no algorithm for "
        "it (E2EProfile, or its comment)"}},
      {&e2e, "Yaw", {Counter(2, 0, 4, 0, 15), Checksum(TChecksumAlg::Sum, 3)},
       {"a counter in byte 2, bits 0 to 3, counting 0 to 15: signal Yaw_AliveCounter, its name ends in ALIVECOUNTER",
        "signal Yaw_MsgCounter is a counter (its name ends in MSGCOUNTER), left to you: a frame has one counter rule",
        "a sum checksum in byte 3: signal Yaw_Checksum, its name ends in CHECKSUM; the algorithm from its comment"}},
      {&e2e, "Wheels", {Counter(6, 0, 8, 1, 254), Checksum(TChecksumAlg::Crc8H2F, 7)},
       {"a counter in byte 6, bits 0 to 7, counting 1 to 254: signal ALIV_Wheels, its name begins with ALIV_",
        "a crc8h2f checksum in byte 7: signal CRC_Wheels, its name begins with CRC_; the algorithm from its comment"}},
      {&powertrain, "GearboxInfo", {Counter(4, 0, 4, 0, 15), Checksum(TChecksumAlg::Xor, 5)},
       {"a counter in byte 4, bits 0 to 3, counting 0 to 15: signal Shift_ALIV, its name ends in _ALIV",
        "a xor checksum in byte 5: signal Shift_Crc, its name ends in CRC; the algorithm from its comment"}},
      {&powertrain, "BrakeStatus", {Counter(7, 4, 4, 0, 15), {}},
       {"a counter in byte 7, bits 4 to 7, counting 0 to 15: signal Brake_RollingCounter, its name ends in "
        "ROLLINGCOUNTER"}},
      {&powertrain, "EEC1", {}, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.message);
    const TDatabaseRules rules = RulesOf(*c.db, MessageNamed(*c.db, c.message));
    EXPECT_EQ(rules.Rules, c.rules);
    EXPECT_EQ(rules.Notes, c.notes);
    EXPECT_EQ(ValidateRules(rules.Rules, 8), "");
  }
}

TEST(DatabaseRules, WhatKeepsASignalFromBeingACounter) {
  TDbcSignal s = Field(0, 4, false);
  const struct {
    TDbcSignal signal;
    const char* why;
    TCounterRule rule;
  } cases[] = {
      {Field(12, 4, false), "", Counter(1, 4, 4, 0, 15)},
      {Field(15, 4, true), "", Counter(1, 4, 4, 0, 15)},
      {Field(3, 4, true), "", Counter(0, 0, 4, 0, 15)},
      {Field(7, 8, true), "", Counter(0, 0, 8, 0, 255)},
      {Field(6, 4, false), "its bits cross a byte border", {}},
      {Field(2, 4, true), "its bits cross a byte border", {}},
      {Field(0, 12, false), "its 12 bits are more than a counter rule's 8", {}},
      {Field(0, 4, false, true), "it is signed", {}},
  };
  for (const auto& c : cases) {
    TCounterRule rule;
    EXPECT_EQ(CounterRuleOf(c.signal, rule), c.why) << c.signal.Start << "|" << c.signal.Length;
    if (c.why[0] == '\0') {
      EXPECT_EQ(rule, c.rule);
    }
  }
  s.Min = 3, s.Max = 3;
  TCounterRule rule;
  EXPECT_EQ(CounterRuleOf(s, rule), "its range leaves it nothing to count");
  s.ValueType = TSignalValueType::Float;
  EXPECT_EQ(CounterRuleOf(s, rule), "it is a float");
  s = Field(0, 4, false);
  s.Mux = TMuxRole::Multiplexed;
  EXPECT_EQ(CounterRuleOf(s, rule), "it is multiplexed or a multiplexor");
  s.Problem = "its length is 0 bits";
  EXPECT_EQ(CounterRuleOf(s, rule), "its length is 0 bits");
}

TEST(DatabaseRules, ACounterInTheChecksumsByteLeavesTheChecksumToTheOperator) {
  const TDbcDatabase db = ReadText(
      "BO_ 1 M: 2 A\n SG_ M_CNT : 0|4@1+ (1,0) [0|15] \"\" B\n SG_ M_CHK : 0|8@1+ (1,0) [0|255] \"\" B\n"
      "CM_ SG_ 1 M_CHK \"XOR\";\n");
  const TDatabaseRules rules = RulesOf(db, MessageNamed(db, "M"));
  EXPECT_EQ(rules.Rules, (TFrameRules{Counter(0, 0, 4, 0, 15), {}}));
  EXPECT_EQ(rules.Notes.back(), "the checksum is left to you after all: the counter lies in the checksum's byte 0");
}

// The E2E CRCs go out in their profiles' byte order: a signal of the other
// order is left to the operator; profile 4's data ID is a matter of the
// data bytes, not of the rule.
TEST(DatabaseRules, TheE2eCrcsByTheirProfilesByteOrder) {
  const struct {
    const char* signal;
    const char* profile;
    TChecksumRule rule;  // Alg None: left to the operator
    const char* note;
  } cases[] = {
      {"0|16@1+", "P05", Checksum(TChecksumAlg::Crc16Ccitt, 0, 0x0042), ""},
      {"7|16@0+", "P05", {},
       "its byte order is big-endian (Motorola), and a crc16ccitt checksum goes out little-endian, as E2E profile 5 "
       "writes it"},
      {"71|32@0+", "P04", Checksum(TChecksumAlg::Crc32P4, 8), ""},
      {"64|32@1+", "P04", {},
       "its byte order is little-endian (Intel), and a crc32p4 checksum goes out big-endian, as E2E profile 4 writes "
       "it"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.signal);
    const TDbcDatabase db = ReadText(std::string("BO_ 1 M: 16 A\n SG_ M_CRC : ") + c.signal +
                                     " (1,0) [0|0] \"\" B\nBA_DEF_ BO_ \"E2EProfile\" STRING;\n"
                                     "BA_DEF_ BO_ \"E2EDataId\" INT 0 65535;\nBA_ \"E2EProfile\" BO_ 1 \"" +
                                     c.profile + "\";\nBA_ \"E2EDataId\" BO_ 1 66;\n");
    const TDatabaseRules rules = RulesOf(db, MessageNamed(db, "M"));
    EXPECT_EQ(rules.Rules.Checksum, c.rule);
    if (c.note[0] != '\0') {
      ASSERT_FALSE(rules.Notes.empty());
      EXPECT_NE(rules.Notes.back().find(c.note), std::string::npos) << rules.Notes.back();
    }
  }
}

TEST(DatabaseRules, AnAttributeNamingASignalThatIsNotThere) {
  const TDbcDatabase db = ReadText(
      "BO_ 1 M: 2 A\n SG_ X : 0|8@1+ (1,0) [0|255] \"\" B\nBA_DEF_ BO_ \"E2E_CounterSignal\" STRING;\n"
      "BA_ \"E2E_CounterSignal\" BO_ 1 \"Gone\";\n");
  EXPECT_EQ(RulesOf(db, MessageNamed(db, "M")).Notes,
            std::vector<std::string>{"the attribute E2E_CounterSignal names Gone, a signal the message does not hold"});
}

TEST(DatabaseRules, CountersAtAnyByteOfAnFdFrame) {
  const TDbcDatabase db = ReadFixture("fd.dbc");
  const TDatabaseRules rules = RulesOf(db, MessageNamed(db, "BatteryCells"));
  EXPECT_EQ(rules.Rules.Counter, Counter(62, 0, 4, 0, 15));
  EXPECT_EQ(ValidateRules(rules.Rules, 64), "");
}

}  // namespace
