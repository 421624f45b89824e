// The rest-bus a database describes: which messages, their periods,
// switched on or off, FD and BRS, their data, and what is refused.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dbc_test_helpers.h"
#include "rest_bus.h"

namespace {

bool Contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

std::vector<std::string> Names(const TRestBus& bus) {
  std::vector<std::string> names;
  for (const auto& f : bus.Frames) names.push_back(f.Name);
  return names;
}

const TRestBusFrame& FrameNamed(const TRestBus& bus, const std::string& name) {
  for (const auto& f : bus.Frames)
    if (f.Name == name) return f;
  ADD_FAILURE() << "no frame " << name;
  static const TRestBusFrame none;
  return none;
}

TEST(RestBus, WithoutANodeEveryMessageWithACycleTime) {
  const TDbcDatabase db = ReadFixture("powertrain.dbc");
  const TRestBus bus = RestBusOf(db, std::nullopt);
  ASSERT_TRUE(bus.Ok()) << bus.Error;
  EXPECT_EQ(Names(bus), (std::vector<std::string>{"EngineData", "GearboxInfo", "BrakeStatus", "EEC1", "DashRequest",
                                                  "GatewayStatus"}));
  const std::vector<uint32_t> periods = {9, 19, 49, 99, 99, 999};
  for (std::size_t i = 0; i < bus.Frames.size(); ++i) {
    EXPECT_EQ(bus.Frames[i].Period, periods[i]) << bus.Frames[i].Name;
    EXPECT_TRUE(bus.Frames[i].Enabled);
    EXPECT_FALSE(bus.Frames[i].Fd);
  }
  EXPECT_EQ(FrameNamed(bus, "BrakeStatus").CanId, 0x98FEF1E5u);
  EXPECT_EQ(FrameNamed(bus, "EngineData").Data, (std::vector<uint8_t>{0x80, 0x0C, 0x3C, 0, 0, 0, 0, 0}));
  EXPECT_EQ(FrameNamed(bus, "GearboxInfo").Data, (std::vector<uint8_t>{0x0F, 0, 0, 0xFB, 0, 0}));
  EXPECT_EQ(FrameNamed(bus, "DashRequest").Data, (std::vector<uint8_t>{0, 0, 12}));
  EXPECT_EQ(bus.Notes, std::vector<std::string>{
                           "1 message without a cycle time left out; --node NAME or --message NAME takes them, "
                           "switched off"});
  EXPECT_FALSE(bus.NoCycleTimes);
}

TEST(RestBus, ANodesMessagesThoseSentOnEventSwitchedOff) {
  const TDbcDatabase db = ReadFixture("powertrain.dbc");
  const TRestBus dash = RestBusOf(db, "Dash");
  ASSERT_TRUE(dash.Ok());
  EXPECT_EQ(Names(dash), (std::vector<std::string>{"DashRequest", "DashEvent"}));
  const TRestBusFrame& event = FrameNamed(dash, "DashEvent");
  EXPECT_FALSE(event.Enabled);
  EXPECT_EQ(event.Period, kEventPeriod);
  EXPECT_EQ(event.Notes.at(0), "its cycle time is 0 ms (sent on event, GenMsgSendType IfActive): switched off, "
                               "period 999 should you switch it on");
  // BO_TX_BU_ makes Gateway a transmitter of DashRequest too.
  EXPECT_EQ(Names(RestBusOf(db, "Gateway")), (std::vector<std::string>{"DashRequest", "GatewayStatus"}));
  EXPECT_EQ(RestBusOf(db, "Wheel").Error,
            db.FileName + " has no node Wheel; its nodes are Engine, Gearbox, Brake, Dash, Gateway");
  // A node that sends nothing makes no template: none without frames is made.
  const TDbcDatabase quiet = ReadText("BO_ 1 M: 1 A\n");
  const TRestBus none = RestBusOf(quiet, "B");
  EXPECT_EQ(none.Error, "node B transmits no message");
  EXPECT_TRUE(none.Frames.empty());
  EXPECT_EQ(RestBusOf(ReadDbc("BO_ 1 M: 1 A", "bare.dbc").Database, "X").Error, "bare.dbc has no node X: it names no nodes");
}

TEST(RestBus, MoreThan255FramesAreRefusedNamingThe256th) {
  const TDbcDatabase db = ReadFixture("large_300.dbc");
  const TRestBus all = RestBusOf(db, std::nullopt);
  EXPECT_EQ(all.Error, db.FileName + ": a template holds at most 255 frames, and the 256th message to send is Msg283 "
                                     "(01A98C24h); --node NAME or --message NAME (a name, a pattern such as 'EEC*' "
                                     "or an identifier such as 0x18F, as often as needed) sends only some of them");
  EXPECT_TRUE(all.Frames.empty());
  std::size_t total = 0;
  for (const auto& node : db.Nodes) {
    const TRestBus bus = RestBusOf(db, node.Name);
    ASSERT_TRUE(bus.Ok()) << bus.Error;
    total += bus.Frames.size();
  }
  EXPECT_EQ(total, 300u);
}

TEST(RestBus, ADatabaseWithoutCycleTimesGivesEveryMessageSwitchedOff) {
  const TDbcDatabase db = ReadFixture("no_cycle_times.dbc");
  const TRestBus bus = RestBusOf(db, std::nullopt);
  ASSERT_TRUE(bus.Ok()) << bus.Error;
  EXPECT_TRUE(bus.NoCycleTimes);
  ASSERT_EQ(bus.Frames.size(), db.Messages.size());
  for (std::size_t i = 0; i < bus.Frames.size(); ++i) {
    EXPECT_EQ(bus.Frames[i].Name, db.Messages[i].Name);
    EXPECT_FALSE(bus.Frames[i].Enabled) << bus.Frames[i].Name;
    EXPECT_EQ(bus.Frames[i].Period, kEventPeriod) << bus.Frames[i].Name;
  }
  EXPECT_EQ(bus.Notes, std::vector<std::string>{"the database gives no message a cycle time (GenMsgCycleTime): all " +
                                                std::to_string(db.Messages.size()) +
                                                " messages switched off, period 999, for you to switch on those to send"});
  // Nothing at all to send is refused, not made into a template of no frames.
  EXPECT_EQ(RestBusOf(ReadText("BA_DEF_ BO_ \"GenMsgCycleTime\" INT 0 1000;\n"), std::nullopt).Error,
            "test.dbc defines no message a frame can be");
  EXPECT_EQ(RestBusOf(ReadText("BO_ 4294967295 Broken: 8 A\n"), std::nullopt).Error,
            "test.dbc defines no message a frame can be");
}

TEST(RestBus, MessagesChosenByNamePatternOrIdentifierBesideANodesInTheDatabasesOrder) {
  const TDbcDatabase db = ReadFixture("powertrain.dbc");
  const struct {
    std::optional<std::string> node;
    std::vector<std::string> messages;
    std::vector<std::string> names;
  } cases[] = {
      {std::nullopt, {"DashEvent"}, {"DashEvent"}},
      {std::nullopt, {"Dash*"}, {"DashRequest", "DashEvent"}},
      {std::nullopt, {"Gateway?tatus", "EngineDat[a-z]"}, {"EngineData", "GatewayStatus"}},
      {std::nullopt, {"0x200"}, {"GearboxInfo"}},
      {std::nullopt, {"0x18FEF1E5", "0X98fef1e5"}, {"BrakeStatus"}},
      {std::nullopt, {"0x100", "EngineData", "Engine*"}, {"EngineData"}},
      {"Gateway", {"0x301", "EEC1"}, {"EEC1", "DashRequest", "DashEvent", "GatewayStatus"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.messages.front());
    const TRestBus bus = RestBusOf(db, TRestBusChoice{c.node, c.messages});
    ASSERT_TRUE(bus.Ok()) << bus.Error;
    EXPECT_EQ(Names(bus), c.names);
    EXPECT_TRUE(bus.Notes.empty()) << bus.Notes.front();
  }
  // A chosen message without a cycle time is sent on event: switched off.
  const TRestBus event = RestBusOf(db, TRestBusChoice{std::nullopt, {"DashEvent"}});
  EXPECT_FALSE(event.Frames.at(0).Enabled);
  EXPECT_EQ(event.Frames.at(0).Period, kEventPeriod);
  EXPECT_TRUE(RestBusOf(db, TRestBusChoice{std::nullopt, {"EngineData"}}).Frames.at(0).Enabled);
  // A word that names nothing is refused, not passed over.
  EXPECT_EQ(RestBusOf(db, TRestBusChoice{std::nullopt, {"EngineData", "Radio*"}}).Error,
            db.FileName + " has no message \"Radio*\" (a name, a pattern such as 'EEC*', or 0x and an identifier)");
  EXPECT_EQ(RestBusOf(db, TRestBusChoice{std::nullopt, {"0x7FF"}}).Error,
            db.FileName + " has no message \"0x7FF\" (a name, a pattern such as 'EEC*', or 0x and an identifier)");
  EXPECT_EQ(RestBusOf(ReadText("BO_ 1 M: 8 A\nBO_ 4294967295 Broken: 8 A\n"), TRestBusChoice{std::nullopt, {"Broken"}}).Error,
            "test.dbc has no message \"Broken\": it is left out, as no frame can be it");
  // Too many chosen: the 256th named as without a choice.
  const TDbcDatabase large = ReadFixture("large_300.dbc");
  EXPECT_TRUE(Contains(RestBusOf(large, TRestBusChoice{std::nullopt, {"Msg*"}}).Error, "the 256th message to send is "));
  EXPECT_EQ(RestBusOf(large, TRestBusChoice{std::nullopt, {"Msg01?"}}).Frames.size(), 10u);
}

TEST(RestBus, FdFramesAndTheirBitRateSwitching) {
  const TDbcDatabase db = ReadFixture("fd.dbc");
  const TRestBus bus = RestBusOf(db, std::nullopt);
  ASSERT_TRUE(bus.Ok());
  const struct {
    const char* name;
    bool fd, brs;
    std::size_t length;
  } cases[] = {
      {"BatteryCells", true, true, 64},  {"ChargerLimits", true, false, 64}, {"ChargerShort", true, true, 12},
      {"LongClassic", true, true, 16},   {"SmallClassic", false, false, 8},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const TRestBusFrame& f = FrameNamed(bus, c.name);
    EXPECT_EQ(f.Fd, c.fd);
    EXPECT_EQ(f.Brs, c.brs);
    EXPECT_EQ(f.Data.size(), c.length);
  }
  EXPECT_EQ(FrameNamed(bus, "LongClassic").Notes.at(0), "its 16 bytes make it an FD frame whatever VFrameFormat StandardCAN says");
  EXPECT_EQ(FrameNamed(bus, "ChargerLimits").CanId, 0x80000600u);
  EXPECT_EQ(FrameNamed(bus, "ChargerLimits").Data[63], 0xFF);
}

TEST(RestBus, CycleTimesAtTheEdgesAndFormatsWithoutDefinitions) {
  const TDbcDatabase db = ReadText(
      "BO_ 1 Fastest: 1 A\nBO_ 2 Slowest: 1 A\nBO_ 3 TooSlow: 1 A\nBO_ 4 FdBare: 12 A\nBO_ 5 FdIntBrs: 12 A\n"
      "BO_ 6 Mislabelled: 1 A\n"
      "BA_DEF_ BO_ \"GenMsgCycleTime\" INT 0 1000000;\nBA_DEF_ BO_ \"CANFD_BRS\" INT 0 1;\n"
      "BA_ \"GenMsgCycleTime\" BO_ 1 1;\nBA_ \"GenMsgCycleTime\" BO_ 2 65536;\nBA_ \"GenMsgCycleTime\" BO_ 3 65537;\n"
      "BA_ \"GenMsgCycleTime\" BO_ 4 10;\nBA_ \"GenMsgCycleTime\" BO_ 5 10;\nBA_ \"CANFD_BRS\" BO_ 5 0;\n"
      "BA_ \"GenMsgCycleTime\" BO_ 6 10;\nBA_ \"VFrameFormat\" BO_ 6 \"ExtendedCAN\";\n");
  const TRestBus bus = RestBusOf(db, "A");
  EXPECT_EQ(FrameNamed(bus, "Fastest").Period, 0u);
  EXPECT_EQ(FrameNamed(bus, "Slowest").Period, 65535u);
  EXPECT_TRUE(FrameNamed(bus, "Slowest").Enabled);
  EXPECT_FALSE(FrameNamed(bus, "TooSlow").Enabled);
  EXPECT_EQ(FrameNamed(bus, "TooSlow").Notes.at(0),
            "its cycle time of 65537 ms is longer than a template's longest period: switched off");
  EXPECT_TRUE(FrameNamed(bus, "FdBare").Brs);
  EXPECT_EQ(FrameNamed(bus, "FdBare").Notes.at(1), "no CANFD_BRS: bit-rate switching on, as the attribute's usual default says");
  EXPECT_FALSE(FrameNamed(bus, "FdIntBrs").Brs);
  EXPECT_EQ(FrameNamed(bus, "Mislabelled").Notes.at(0),
            "VFrameFormat ExtendedCAN disagrees with the identifier's 11 bits: the identifier counts");
}

}  // namespace
