// The DBC reader: what it takes from files as real databases are written,
// and each way a file can fail to read, refused with its file and line.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "dbc_attributes.h"
#include "dbc_reader.h"
#include "dbc_test_helpers.h"
#include "test_dir.h"

namespace {

TEST(DbcReader, ReadsEverySectionOfAFileAsWritersMakeIt) {
  const TDbcDatabase db = ReadFixture("powertrain.dbc");
  EXPECT_EQ(db.Version, "1.4 powertrain");
  EXPECT_FALSE(db.FromCp1252);
  ASSERT_EQ(db.Nodes.size(), 5u);
  EXPECT_EQ(db.Nodes[4].Name, "Gateway");
  EXPECT_EQ(db.FindNode("Engine")->Comment, "The engine control unit");
  EXPECT_EQ(AttributeText(db, "NodeLayerModules", TDbcObject::Node, db.FindNode("Engine")->Attributes.at("NodeLayerModules")),
            "CANoeILNLVector.dll");
  ASSERT_EQ(db.ValueTables.size(), 2u);
  EXPECT_EQ(db.ValueTables[0].Name, "GearTable");
  EXPECT_EQ(db.ValueTables[0].Values.front(), (std::pair<int64_t, std::string>{15, "SNA"}));

  // Line breaks of a CRLF file stay single LF inside texts; \" is a quote.
  EXPECT_EQ(db.Comment, "Powertrain bus of the test bench.\nSecond line of the network comment.");
  const TDbcMessage& engine = MessageNamed(db, "EngineData");
  EXPECT_EQ(engine.Comment, "Engine data, sent every 10 ms.\nSecond line with a \"quoted\" word.");
  EXPECT_EQ(SignalNamed(db, "BrakeStatus", "BrakePressure").Comment,
            "Hydraulic pressure,\nmeasured at the master cylinder");

  // Seven messages; VECTOR__INDEPENDENT_SIG_MSG's signal is kept apart.
  ASSERT_EQ(db.Messages.size(), 7u);
  ASSERT_TRUE(db.Unassigned.has_value());
  EXPECT_EQ(db.Unassigned->Signals.at(0).Name, "SpareSignal");
  EXPECT_FALSE(db.Unassigned->Signals.at(0).Usable());
  EXPECT_EQ(db.FindMessage(0xC0000000u), nullptr);

  EXPECT_EQ(engine.CanId, 256u);
  EXPECT_EQ(engine.Length, 8u);
  EXPECT_EQ(engine.Transmitters, std::vector<std::string>{"Engine"});
  const TDbcMessage& brake = MessageNamed(db, "BrakeStatus");
  EXPECT_TRUE(brake.Extended());
  EXPECT_EQ(brake.Identifier(), 0x18FEF1E5u);
  EXPECT_EQ(brake.FileId, 2566844901u);
  // BO_TX_BU_ adds transmitters, with commas or blanks between them.
  EXPECT_EQ(MessageNamed(db, "GatewayStatus").Transmitters, (std::vector<std::string>{"Gateway", "Engine"}));
  EXPECT_EQ(MessageNamed(db, "DashRequest").Transmitters, (std::vector<std::string>{"Dash", "Gateway"}));
  // Vector__XXX: no receiver.
  EXPECT_TRUE(SignalNamed(db, "EEC1", "SourceAddress").Receivers.empty());
  EXPECT_EQ(SignalNamed(db, "EngineData", "ThrottlePos").Receivers, (std::vector<std::string>{"Gearbox", "Dash"}));

  // Three statements name objects the file does not define: each a note.
  ASSERT_EQ(db.Notes.size(), 3u);
  EXPECT_EQ(db.Notes[0].Line, 112);
  EXPECT_EQ(db.Notes[1].Text, "the attribute \"GenMsgCycleTime\" of message 1999, which the file does not define: passed over");
}

TEST(DbcReader, SignalsKeepTheirLayoutScalingRangeAndUnit) {
  const TDbcDatabase db = ReadFixture("powertrain.dbc");
  const struct {
    const char* message;
    const char* signal;
    uint32_t start, length;
    bool motorola, isSigned;
    double factor, offset, min, max;
    const char* unit;
  } cases[] = {
      {"EngineData", "EngineSpeed", 0, 16, false, false, 0.25, 0, 0, 16383.75, "rpm"},
      {"EngineData", "CoolantTemp", 16, 8, false, false, 1, -40, -40, 215, "degC"},
      {"EngineData", "Torque", 24, 12, false, true, 0.5, 0, -1024, 1023.5, "Nm"},
      {"GearboxInfo", "OutputSpeed", 15, 16, true, false, 0.1, 0, 0, 6553.5, "rpm"},
      {"GearboxInfo", "OilTemp", 31, 12, true, true, 0.125, 20, -236, 275.875, "degC"},
      {"BrakeStatus", "WheelSpeedFR", 15, 15, false, false, 0.015625, 0, 0, 511.984375, "km/h"},
      {"BrakeStatus", "Deceleration", 41, 11, false, true, 0.01, 0, -10.24, 10.23, "m/s2"},
      {"GatewayStatus", "Uptime", 0, 32, false, false, 1, 0, 0, 4294967295.0, "s"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.signal);
    const TDbcSignal& s = SignalNamed(db, c.message, c.signal);
    EXPECT_EQ(s.Start, c.start);
    EXPECT_EQ(s.Length, c.length);
    EXPECT_EQ(s.Motorola, c.motorola);
    EXPECT_EQ(s.Signed, c.isSigned);
    EXPECT_DOUBLE_EQ(s.Factor, c.factor);
    EXPECT_DOUBLE_EQ(s.Offset, c.offset);
    EXPECT_DOUBLE_EQ(s.Min, c.min);
    EXPECT_DOUBLE_EQ(s.Max, c.max);
    EXPECT_EQ(s.Unit, c.unit);
    EXPECT_TRUE(s.Usable()) << s.Problem;
  }
  EXPECT_EQ(SignalNamed(db, "GearboxInfo", "Gear").Values.size(), 5u);
}

TEST(DbcReader, AttributesTheirDefaultsEnumsAndRelations) {
  const TDbcDatabase db = ReadFixture("powertrain.dbc");
  const TDbcMessage& event = MessageNamed(db, "DashEvent");
  // An ENUM value is the index into its names; a message without its own
  // value has the default.
  EXPECT_EQ(AttributeText(db, "GenMsgSendType", TDbcObject::Message, *MessageAttribute(db, event, "GenMsgSendType")),
            "IfActive");
  EXPECT_DOUBLE_EQ(MessageAttribute(db, event, "GenMsgCycleTime")->Number, 0);
  EXPECT_FALSE(HasOwn(event.Attributes, "GenMsgCycleTime"));
  const TDbcMessage& brake = MessageNamed(db, "BrakeStatus");
  EXPECT_EQ(AttributeText(db, "VFrameFormat", TDbcObject::Message, *MessageAttribute(db, brake, "VFrameFormat")),
            "ExtendedCAN");
  EXPECT_EQ(AttributeText(db, "VFrameFormat", TDbcObject::Message, *MessageAttribute(db, event, "VFrameFormat")),
            "StandardCAN");
  EXPECT_DOUBLE_EQ(MessageAttribute(db, MessageNamed(db, "GatewayStatus"), "GenMsgDelayTime")->Number, 16);
  EXPECT_EQ(SignalAttribute(db, SignalNamed(db, "GearboxInfo", "OilTemp"), "GenSigStartValue")->Text, "-80");
  EXPECT_EQ(AttributeText(db, "GenSigSendType", TDbcObject::Signal,
                          *SignalAttribute(db, SignalNamed(db, "EngineData", "EngineSpeed"), "GenSigSendType")),
            "OnChange");
  EXPECT_EQ(AttributeText(db, "BusType", TDbcObject::Network, db.Attributes.at("BusType")), "CAN");

  const TDbcAttributeDef* timeout = FindAttributeDef(db, "GenMsgTimeoutTime", TDbcObject::NodeMessage);
  ASSERT_NE(timeout, nullptr);
  EXPECT_DOUBLE_EQ(timeout->Default->Number, 500);
  ASSERT_EQ(db.Relations.size(), 2u);
  EXPECT_EQ(db.Relations[0].Object, TDbcObject::NodeSignal);
  EXPECT_EQ(db.Relations[0].Node, "Dash");
  EXPECT_EQ(db.Relations[0].Signal, "EngineSpeed");
  EXPECT_EQ(db.Relations[1].MessageId, 1024u);
  EXPECT_DOUBLE_EQ(db.Relations[1].Value.Number, 3000);
}

TEST(DbcReader, MultiplexingSimpleAndExtended) {
  const TDbcDatabase db = ReadFixture("multiplexed.dbc");
  const TDbcMessage& simple = MessageNamed(db, "SensorMux");
  EXPECT_EQ(SignalNamed(db, "SensorMux", "MuxId").Mux, TMuxRole::Multiplexor);
  const TDbcSignal& pressure = SignalNamed(db, "SensorMux", "Pressure");
  EXPECT_EQ(pressure.Mux, TMuxRole::Multiplexed);
  EXPECT_EQ(pressure.MuxValue, 1u);
  EXPECT_EQ(simple.Signals[static_cast<std::size_t>(pressure.MultiplexorIndex)].Name, "MuxId");
  EXPECT_EQ(pressure.MuxRanges, (std::vector<TMuxRange>{{1, 1}}));
  EXPECT_EQ(SignalNamed(db, "SensorMux", "Status").MultiplexorIndex, -1);

  const TDbcMessage& extended = MessageNamed(db, "ServiceMux");
  const TDbcSignal& channel = SignalNamed(db, "ServiceMux", "Channel");
  EXPECT_EQ(channel.Mux, TMuxRole::Both);
  EXPECT_EQ(extended.Signals[static_cast<std::size_t>(channel.MultiplexorIndex)].Name, "Service");
  const TDbcSignal& b = SignalNamed(db, "ServiceMux", "ChannelB_Value");
  EXPECT_EQ(extended.Signals[static_cast<std::size_t>(b.MultiplexorIndex)].Name, "Channel");
  EXPECT_EQ(b.MuxRanges, (std::vector<TMuxRange>{{1, 3}, {8, 9}}));
  EXPECT_EQ(SignalNamed(db, "ServiceMux", "Diagnosis").MuxRanges, (std::vector<TMuxRange>{{2, 2}, {5, 7}}));

  const TDbcSignal& lost = SignalNamed(db, "Orphan", "Lost");
  EXPECT_EQ(lost.Problem, "it is multiplexed (m3) but the message has no multiplexor (M)");
  EXPECT_TRUE(SignalNamed(db, "Orphan", "Kept").Usable());
}

TEST(DbcReader, FloatAndDoubleSignals) {
  const TDbcDatabase db = ReadFixture("floats.dbc");
  EXPECT_EQ(SignalNamed(db, "FloatData", "Ratio").ValueType, TSignalValueType::Float);
  EXPECT_EQ(SignalNamed(db, "DoubleMotorola", "Angle").ValueType, TSignalValueType::Double);
  EXPECT_EQ(SignalNamed(db, "WrongFloat", "Half").Problem,
            "SIG_VALTYPE_ makes it a float, which has 32 bits, but it has 16");
  EXPECT_EQ(SignalNamed(db, "WrongFloat", "Whole").ValueType, TSignalValueType::Integer);
}

TEST(DbcReader, AByteOrderMarkIsNoText) {
  const TDbcRead read = ReadDbc("\xEF\xBB\xBFVERSION \"\u00b0\"\nBU_: A\n", "bom.dbc");
  ASSERT_TRUE(read.Ok()) << read.Error;
  EXPECT_EQ(read.Database.Version, "\u00b0");
  EXPECT_FALSE(read.Database.FromCp1252);
}

// The same database written in Windows-1252 and in UTF-8 reads the same.
TEST(DbcReader, Windows1252TextIsReadAsUtf8) {
  const TDbcDatabase cp = ReadFixture("cp1252.dbc");
  const TDbcDatabase utf = ReadFixture("utf8.dbc");
  EXPECT_TRUE(cp.FromCp1252);
  EXPECT_FALSE(utf.FromCp1252);
  for (const TDbcDatabase* db : {&cp, &utf}) {
    const TDbcMessage& m = db->Messages.at(0);
    EXPECT_EQ(m.Signals.at(0).Unit, "\u00b0C");
    EXPECT_EQ(m.Signals.at(2).Unit, "\u20ac");
    EXPECT_EQ(m.Signals.at(1).Values.back().second, "\u00dcberlast");
    EXPECT_EQ(m.Signals.at(3).Comment, "\u00d6lstand im Kompressor");
    EXPECT_EQ(m.Comment, "Status der Klimaanlage \u2013 gesendet alle 100 ms.\n"
                         "Die Temperatur in \u00b0C, der \u201eL\u00fcfter\u201c in Stufen.");
  }
}

TEST(DbcReader, FdMessagesOf64Bytes) {
  const TDbcDatabase db = ReadFixture("fd.dbc");
  EXPECT_EQ(MessageNamed(db, "BatteryCells").Length, 64u);
  EXPECT_EQ(MessageNamed(db, "BatteryCells").Signals.size(), 33u);
  EXPECT_TRUE(SignalNamed(db, "ChargerLimits", "Session").Usable());
  EXPECT_TRUE(SignalNamed(db, "ChargerLimits", "MaxVoltage").Usable());
  EXPECT_EQ(MessageNamed(db, "ChargerLimits").CanId, 0x80000600u);
}

// What real files hold beside the fixtures: each text reads, and the
// check says what it must have made of it.
TEST(DbcReader, TakesTheOddFormsOfRealFiles) {
  const struct {
    const char* name;
    std::string text;
    std::function<void(const TDbcDatabase&)> check;
  } cases[] = {
      {"blank lines, tabs and a lone CR inside a message",
       "BO_ 1 M: 8 A\r\n\r\n\t SG_ X : 0|8@1+ (1,0) [0|0] \"\" B\r SG_ Y : 8|8@1+ (1,0) [0|0] \"\" B",
       [](const TDbcDatabase& db) { EXPECT_EQ(db.Messages.at(0).Signals.size(), 2u); }},
      {"no line end at the end, no receivers, no transmitter",
       "BO_ 1 M: 8\n SG_ X : 0|8@1+ (1,0) [0|0] \"\"",
       [](const TDbcDatabase& db) {
         EXPECT_TRUE(db.Messages.at(0).Transmitters.empty());
         EXPECT_TRUE(db.Messages.at(0).Signals.at(0).Receivers.empty());
       }},
      {"numbers with exponents, signs and no leading digit",
       "BO_ 1 M: 8 A\n SG_ X : 0|8@1- (1E-005,+5) [-.5|1.5e+2] \"\" B,A",
       [](const TDbcDatabase& db) {
         const TDbcSignal& s = db.Messages.at(0).Signals.at(0);
         EXPECT_DOUBLE_EQ(s.Factor, 1e-5);
         EXPECT_DOUBLE_EQ(s.Offset, 5);
         EXPECT_DOUBLE_EQ(s.Min, -0.5);
         EXPECT_DOUBLE_EQ(s.Max, 150);
         EXPECT_EQ(s.Receivers, (std::vector<std::string>{"B", "A"}));
       }},
      {"receivers with blanks, values of 64 bits and negative ones",
       "BO_ 1 M: 8 A\n SG_ X : 0|64@1+ (1,0) [0|0] \"\" A B\nVAL_ 1 X 18446744073709551615 \"SNA\" -1 \"Neg\" 3.0 \"Three\" ;",
       [](const TDbcDatabase& db) {
         const TDbcSignal& s = db.Messages.at(0).Signals.at(0);
         EXPECT_EQ(s.Receivers, (std::vector<std::string>{"A", "B"}));
         EXPECT_EQ(s.Values, (TDbcValueNames{{-1, "SNA"}, {-1, "Neg"}, {3, "Three"}}));
       }},
      {"nodes over indented lines",
       "BU_: C\n  D E\nBO_ 1 M: 1 C",
       [](const TDbcDatabase& db) { EXPECT_EQ(db.Nodes.size(), 5u); }},
      {"an unknown section keyword is passed over, with a note",
       "SGTYPE_VAL_ X 1 \"a\";\nNEW_THING_ 1 2 \"x;y\" ;\nBO_ 1 M: 1 A",
       [](const TDbcDatabase& db) {
         EXPECT_EQ(db.Messages.size(), 1u);
         ASSERT_EQ(db.Notes.size(), 1u);
         EXPECT_EQ(db.Notes[0].Line, 6);
       }},
      {"ENUM names without commas, an enum value by its name, INT without bounds, a value nothing defines",
       "BO_ 1 M: 1 A\nBA_DEF_ BO_ \"Kind\" ENUM \"a\" \"b\";\nBA_DEF_ BO_ \"N\" INT;\nBA_ \"Kind\" BO_ 1 \"b\";\n"
       "BA_ \"Loose\" BO_ 1 7;",
       [](const TDbcDatabase& db) {
         const TDbcMessage& m = db.Messages.at(0);
         EXPECT_DOUBLE_EQ(m.Attributes.at("Kind").Number, 1);
         EXPECT_FALSE(m.Attributes.at("Kind").IsText);
         EXPECT_DOUBLE_EQ(m.Attributes.at("Loose").Number, 7);
         EXPECT_EQ(db.Notes.back().Text, "the attribute \"Loose\" of message M has no BA_DEF_: kept as written");
       }},
      {"an ENUM value beyond its names is passed over",
       "BO_ 1 M: 1 A\nBA_DEF_ BO_ \"Kind\" ENUM \"a\",\"b\";\nBA_ \"Kind\" BO_ 1 2;",
       [](const TDbcDatabase& db) {
         EXPECT_EQ(db.Messages.at(0).Attributes.count("Kind"), 0u);
         EXPECT_EQ(db.Notes.back().Text,
                   "the attribute \"Kind\" of message M is 2, but its definition lists 2 values (counted from 0): passed over");
       }},
      {"an identifier above 7FFh without bit 31 is a 29-bit one",
       "BO_ 4096 M: 1 A",
       [](const TDbcDatabase& db) {
         EXPECT_EQ(db.Messages.at(0).CanId, 0x80001000u);
         EXPECT_EQ(db.Notes.at(0).Text, "message M: the identifier 1000h is above 7FFh without bit 31: taken as a 29-bit identifier");
       }},
      {"comments of every object, a comment on an environment variable",
       "BO_ 1 M: 1 A\n SG_ X : 0|8@1+ (1,0) [0|0] \"\" B\nCM_ BU_ A \"node\";CM_ BO_ 1 \"msg\";CM_ SG_ 1 X \"sig \\\\ back\";"
       "CM_ EV_ V \"var\";CM_ \"net\";",
       [](const TDbcDatabase& db) {
         EXPECT_EQ(db.Nodes.at(0).Comment, "node");
         EXPECT_EQ(db.Messages.at(0).Comment, "msg");
         EXPECT_EQ(db.Messages.at(0).Signals.at(0).Comment, "sig \\ back");
         EXPECT_EQ(db.Comment, "net");
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    c.check(ReadText(c.text));
  }
}

TEST(DbcReader, SignalsNoFrameCanCarryAreKeptAndMarked) {
  const TDbcDatabase db = ReadText(
      "BO_ 1 M: 2 A\n"
      " SG_ Empty : 0|0@1+ (1,0) [0|0] \"\" B\n"
      " SG_ Huge : 0|65@1+ (1,0) [0|0] \"\" B\n"
      " SG_ Beyond : 12|8@1+ (1,0) [0|0] \"\" B\n"
      " SG_ MotorolaBeyond : 7|24@0+ (1,0) [0|0] \"\" B\n"
      " SG_ Fits : 8|8@1+ (1,0) [0|0] \"\" B\n");
  const struct {
    const char* name;
    const char* problem;
  } cases[] = {
      {"Empty", "its length is 0 bits"},
      {"Huge", "its length of 65 bits is more than 64"},
      {"Beyond", "its bits reach into byte 3 (counted from 1), beyond the message's 2 bytes"},
      {"MotorolaBeyond", "its bits reach into byte 3 (counted from 1), beyond the message's 2 bytes"},
      {"Fits", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(SignalNamed(db, "M", c.name).Problem, c.problem) << c.name;
  EXPECT_EQ(db.Notes.size(), 4u);
}

TEST(DbcReader, MultiplexorsThatCannotSwitchMakeTheirSignalsUnusable) {
  const TDbcDatabase db = ReadText(
      "BO_ 1 M: 8 A\n"
      " SG_ First M : 0|4@1+ (1,0) [0|0] \"\" B\n"
      " SG_ Second M : 4|4@1+ (1,0) [0|0] \"\" B\n"
      " SG_ Which m1 : 8|8@1+ (1,0) [0|0] \"\" B\n"
      " SG_ Named m1 : 16|8@1+ (1,0) [0|0] \"\" B\n"
      " SG_ Ghost m2 : 24|8@1+ (1,0) [0|0] \"\" B\n"
      " SG_ LoopA m1M : 32|4@1+ (1,0) [0|0] \"\" B\n"
      " SG_ LoopB m1M : 36|4@1+ (1,0) [0|0] \"\" B\n"
      " SG_ UnderLoop m1 : 40|8@1+ (1,0) [0|0] \"\" B\n"
      " SG_ Broken M : 60|8@1+ (1,0) [0|0] \"\" B\n"
      "SG_MUL_VAL_ 1 Named Second 1-1;\n"
      "SG_MUL_VAL_ 1 Ghost Nobody 2-2;\n"
      "SG_MUL_VAL_ 1 LoopA LoopB 1-1;\n"
      "SG_MUL_VAL_ 1 LoopB LoopA 1-1;\n"
      "SG_MUL_VAL_ 1 UnderLoop LoopB 1-1;\n");
  EXPECT_EQ(SignalNamed(db, "M", "Which").Problem,
            "the message has 3 multiplexors (M) and no SG_MUL_VAL_ says which of them switches it");
  EXPECT_TRUE(SignalNamed(db, "M", "Named").Usable());
  EXPECT_EQ(SignalNamed(db, "M", "Ghost").Problem,
            "SG_MUL_VAL_ (line 16) names Nobody as its multiplexor, a signal the message does not hold");
  EXPECT_EQ(SignalNamed(db, "M", "LoopA").Problem, "its multiplexors switch each other in a circle");
  EXPECT_EQ(SignalNamed(db, "M", "UnderLoop").Problem, "its multiplexors switch each other in a circle");
  EXPECT_EQ(SignalNamed(db, "M", "Broken").Problem, "its bits reach into byte 9 (counted from 1), beyond the message's 8 bytes");
}

// Each fault refuses the whole file with its name, its line and what was
// expected there.
TEST(DbcReader, RefusesWhatDoesNotReadNamingFileAndLine) {
  const std::string head = "VERSION \"\"\nNS_ :\nBS_:\nBU_: A B\n";  // lines 1 to 4
  const struct {
    std::string text;
    std::string error;
  } cases[] = {
      {"BO_ 1 M: 8 A\n SG_ X : 0|8@2+ (1,0) [0|0] \"\" B",
       "line 6: expected the signal's byte order and sign such as @1+, found '2'"},
      {"BO_ 1 M: 8 A\n SG_ X : 0|8@1* (1,0) [0|0] \"\" B",
       "line 6: expected the signal's byte order and sign such as @1+, found '*'"},
      {"BO_ 1 M: 8 A\n SG_ X : 0|8@1+ (1;0) [0|0] \"\" B",
       "line 6: expected the signal's factor and offset such as (0.1,0), found ';'"},
      {"BO_ 1 M: 8 A\n SG_ X : 0|8@1+ (1,0) [0,1] \"\" B",
       "line 6: expected the signal's range such as [0|100], found ','"},
      {"BO_ 1 M: 8 A\n SG_ X : 0|8@1+ (1,0) [0|1] km/h B",
       "line 6: expected the signal's unit in quotes such as \"km/h\", found 'km'"},
      {"BO_ 1 M: 8 A\n SG_ X : 0|8@1+ (1,0) [0|1] \"\" B 7",
       "line 6: expected the signal's receivers (node names with commas between) or the end of its line, found '7'"},
      {"BO_ 1 M: 8 A\n SG_ X x3 : 0|8@1+ (1,0) [0|1] \"\" B",
       "line 6: expected ':' after the signal's name, or a multiplexer indicator such as M, m3 or m3M, found 'x3'"},
      {"BO_ 1 M: -8 A", "line 5: expected the message's length in bytes, 0 to 64, found '-'"},
      {"BO_ 1 M 8 A", "line 5: expected ':' after the message's name, found '8'"},
      {"BO_ -1 M: 8 A",
       "line 5: expected the message's identifier (a whole number, bit 31 set for a 29-bit one), found '-'"},
      {"BO_ 4294967296 M: 8 A",
       "line 5: expected the message's identifier (a whole number, bit 31 set for a 29-bit one), found '4294967296'"},
      {"BO_ 1 M: 8 A / not a comment", "line 5: expected a keyword such as BO_, SG_, BA_ or CM_ to begin a statement, found '/'"},
      {"BO_ 1 M: 8 A\nBO_ 1 N: 8 A", "line 6: the message identifier 1 (N) is defined already, by M on line 5"},
      {"BO_ 1 M: 8 A\nBO_ 2 M: 8 A", "line 6: the message name M is taken already, by the message of line 5"},
      {"BO_ 1 M: 8 A\n SG_ X : 0|8@1+ (1,0) [0|0] \"\" B\n SG_ X : 8|8@1+ (1,0) [0|0] \"\" B",
       "line 7: message M has a signal named X already, on line 6"},
      {"CM_ \"x\";\n SG_ X : 0|8@1+ (1,0) [0|0] \"\" B",
       "line 6: a signal (SG_) outside a message: each SG_ follows its message's BO_ line"},
      {"CM_ BO_ 1 \"never ends;\nBO_ 1 M: 8 A", "line 5: expected a comment in quotes, found a text that never ends (no closing \")"},
      {"CM_ SG_ 1 X \"a\"\nBO_ 1 M: 8 A", "line 6: expected ';' after the comment, found 'BO_'"},
      {"CM_ XX_ 1 \"a\";", "line 5: expected a comment in quotes, or BU_, BO_, SG_ or EV_ and the object the comment is on, found 'XX_'"},
      {"BA_DEF_ BO_ \"X\" BOOL;", "line 5: the attribute \"X\" has the type BOOL, which is none of INT, HEX, FLOAT, STRING, ENUM"},
      {"BA_DEF_ BO_ X INT 0 1;", "line 5: expected the attribute's name in quotes, found 'X'"},
      {"BA_DEF_ BO_ \"X\" INT 0;", "line 5: expected the least and the greatest value of the attribute \"X\", or ';', found ';'"},
      {"BA_ \"X\" BO_ 1 ;", "line 5: expected the attribute \"X\"'s value: a number or a text in quotes, found ';'"},
      {"BA_REL_ \"X\" BU_SG_REL_ A 1 S 5;", "line 5: expected SG_ before the message and signal of a BU_SG_REL_ value, found '1'"},
      {"VAL_ 1 X 0 \"a\" 1 ;", "line 5: expected the name in quotes of the raw value 1, found ';'"},
      {"VAL_ 1 X 0.5 \"a\" ;", "line 5: expected a raw value (a whole number) and its name in quotes, or ';', found '0.5'"},
      {"SIG_VALTYPE_ 1 X : 3;", "line 5: expected the signal's value type: 0 (integer), 1 (float) or 2 (double), found '3'"},
      {"SG_MUL_VAL_ 1 X M 3-1;", "line 5: the multiplexor values 3-1 run backwards"},
      {"SG_MUL_VAL_ 1 X M 1 2;", "line 5: expected a range of multiplexor values such as 3-5, found '2'"},
      {"EV_ V : 0 [0|1] \"\" 0 1 DUMMY Vector__XXX\nBO_ 1 M: 8 A",
       "line 6: expected ';' to end the EV_ statement of line 5, found 'BO_'"},
      {"SIG_GROUP_ 1 G 1 : A B", "line 5: expected ';' to end the SIG_GROUP_ statement of line 5, found the end of the file"},
      {"hello", "line 5: expected a keyword such as BO_, SG_, BA_ or CM_ to begin a statement, found 'hello'"},
      {"BO_ 1 M: 8 A\n SG_ X : 0|8@1+ (1,0) [0|0] \"\" B\n\x01", "line 7: expected a keyword such as BO_, SG_, BA_ or CM_ to begin a statement, found '\\x01'"},
      {"BU_: A-B", "line 5: expected a keyword such as BO_, SG_, BA_ or CM_ to begin a statement, found '-'"},
      {"\xC3\xA4", "line 5: expected a keyword such as BO_, SG_, BA_ or CM_ to begin a statement, found '\xC3\xA4'"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    const TDbcRead read = ReadDbc(head + c.text, "vehicle.dbc");
    EXPECT_EQ(read.Error, "vehicle.dbc " + c.error);
    EXPECT_TRUE(read.Database.Messages.empty());
    EXPECT_TRUE(read.Database.Nodes.empty());
  }
}

TEST(DbcReader, CommentsRunToTheLineEndWhereverAStatementMayBeginOrEnd) {
  const TDbcRead read = ReadDbc(
      "// Written by hand\n"
      "VERSION \"\" // the version\n"
      "NS_ :\n"
      "\tCM_\n"
      "// between the new symbols\n"
      "\tBA_\n"
      "BS_:\n"
      "BU_: A B // the nodes\n"
      "\n"
      "//BO_ 7 Hidden: 8 A\n"
      "BO_ 1 M: 8 A // the first message\n"
      " SG_ X : 0|8@1+ (1,0) [0|0] \"km/h\" B // to B\r\n"
      " // SG_ Y : 8|8@1+ (1,0) [0|0] \"\" B\n"
      " SG_ Z : 8|8@1+ (1,0) [0|0] \"//\" A,B\n"
      "CM_ BO_ 1 \"a // in a text stays\"; // after the statement\n"
      "BA_DEF_ BO_ \"GenMsgCycleTime\" INT 0 65535; //\n"
      "BA_ \"GenMsgCycleTime\" BO_ 1 100; // ms\n"
      "// the end, without a line end",
      "comments.dbc");
  ASSERT_TRUE(read.Ok()) << read.Error;
  const TDbcDatabase& db = read.Database;
  ASSERT_EQ(db.Messages.size(), 1u);
  const TDbcMessage& m = db.Messages[0];
  ASSERT_EQ(m.Signals.size(), 2u);
  EXPECT_EQ(m.Signals[0].Receivers, std::vector<std::string>{"B"});
  EXPECT_EQ(m.Signals[0].Unit, "km/h");
  EXPECT_EQ(m.Signals[1].Name, "Z");
  EXPECT_EQ(m.Signals[1].Unit, "//");
  EXPECT_EQ(m.Signals[1].Line, 14);
  EXPECT_EQ(m.Comment, "a // in a text stays");
  EXPECT_EQ(db.Nodes.size(), 2u);
  EXPECT_TRUE(db.Notes.empty()) << db.Notes[0].Text;
  // The lines after comments keep their numbers.
  EXPECT_EQ(ReadDbc("// one\n// two\nBO_ 1 M: 8 A // three\nBO_ x", "c.dbc").Error,
            "c.dbc line 4: expected the message's identifier (a whole number, bit 31 set for a 29-bit one), found 'x'");
}

TEST(DbcReader, AMessageNoFrameCanBeIsLeftOutWithWhatTheFileSaysOfItAndTheRestIsRead) {
  const struct {
    std::string id, length, note;
  } cases[] = {
      {"4294967295", "8",
       "message Broken cannot be used: its identifier 4294967295 has bit 31 set for 29 bits, but bits above them too "
       "(FFFFFFFFh); it is left out, with its signals"},
      {"1073741824", "8",
       "message Broken cannot be used: its identifier 1073741824 is above 29 bits (40000000h); it is left out, with "
       "its signals"},
      {"300", "72",
       "message Broken cannot be used: its length of 72 bytes is more than the 64 a CAN FD frame holds; it is left "
       "out, with its signals"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.note);
    const TDbcDatabase db = ReadText(
        "BO_ 1 Before: 8 A\n SG_ X : 0|8@1+ (1,0) [0|0] \"\" B\n"
        "BO_ " + c.id + " Broken: " + c.length + " A\n SG_ X : 0|8@1+ (1,0) [0|0] \"\" B\n SG_ Y : 8|8@1+ (1,0) [0|0] \"\" B\n"
        "BO_ 2 After: 8 B\n SG_ X : 0|8@1+ (1,0) [0|0] \"\" A\n"
        "BO_TX_BU_ " + c.id + " : A,B;\n"
        "CM_ BO_ " + c.id + " \"gone\";\nCM_ SG_ " + c.id + " X \"gone\";\n"
        "BA_DEF_ BO_ \"GenMsgCycleTime\" INT 0 65535;\nBA_ \"GenMsgCycleTime\" BO_ " + c.id + " 100;\n"
        "BA_DEF_ SG_ \"GenSigStartValue\" FLOAT 0 1;\nBA_ \"GenSigStartValue\" SG_ " + c.id + " Y 1;\n"
        "VAL_ " + c.id + " X 0 \"Off\" 1 \"On\" ;\nSIG_VALTYPE_ " + c.id + " Y : 0;\n"
        "BA_ \"GenMsgCycleTime\" BO_ 2 50;\n");
    ASSERT_EQ(db.Messages.size(), 2u);
    EXPECT_EQ(db.Messages[0].Name, "Before");
    EXPECT_EQ(db.Messages[1].Name, "After");
    EXPECT_EQ(db.Messages[1].Signals.size(), 1u);
    EXPECT_EQ(db.Messages[1].Attributes.count("GenMsgCycleTime"), 1u);
    ASSERT_EQ(db.LeftOut.size(), 1u);
    EXPECT_EQ(db.LeftOut[0].Line, 7);
    EXPECT_EQ(db.LeftOut[0].Name, "Broken");
    // One note, on its BO_ line: what the file says of it goes with it.
    ASSERT_EQ(db.Notes.size(), 1u);
    EXPECT_EQ(db.Notes[0].Line, 7);
    EXPECT_EQ(db.Notes[0].Text, c.note);
  }
  // Its signals must still read: a broken one refuses the file.
  EXPECT_EQ(ReadDbc("BO_ 4294967295 Broken: 8 A\n SG_ X : 0|8@2+ (1,0) [0|0] \"\" B\n", "b.dbc").Error,
            "b.dbc line 2: expected the signal's byte order and sign such as @1+, found '2'");
}

TEST(DbcReader, EveryCutOfARealFileIsReadOrRefusedWithALineInside) {
  std::string text;
  {
    FILE* f = std::fopen(FixturePath("powertrain.dbc").c_str(), "rb");
    ASSERT_NE(f, nullptr);
    char buffer[4096];
    for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, f)) > 0;) text.append(buffer, n);
    std::fclose(f);
  }
  const int lines = static_cast<int>(std::count(text.begin(), text.end(), '\n')) + 1;
  for (std::size_t cut = 0; cut < text.size(); cut += 7) {
    const TDbcRead read = ReadDbc(std::string_view(text).substr(0, cut), "cut.dbc");
    if (read.Ok()) continue;
    const std::size_t at = read.Error.find(" line ");
    ASSERT_EQ(read.Error.rfind("cut.dbc line ", 0), 0u) << read.Error;
    const int line = std::stoi(read.Error.substr(at + 6));
    EXPECT_GE(line, 1);
    EXPECT_LE(line, lines);
    EXPECT_EQ(read.Error.find('\n'), std::string::npos);
  }
}

TEST(DbcReader, FileErrorsNameTheFile) {
  TTestDir dir;
  EXPECT_EQ(ReadDbcFile(dir.Path().string() + "/none.dbc").Error, dir.Path().string() + "/none.dbc: No such file or directory");
  EXPECT_EQ(ReadDbcFile(dir.Path().string()).Error, dir.Path().string() + ": a folder, not a database file");
}

}  // namespace
