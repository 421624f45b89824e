// The bus view's texts without a display: the cells of a frame of every
// kind, periods and ages, the trace's three forms of time, the status
// line, the line of what a port hears, the filters and the databases.

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <filesystem>

#include "bus_databases.h"
#include "bus_frame_makers.h"
#include "bus_status_text.h"
#include "bus_view_filter.h"
#include "bus_view_text.h"
#include "file_test_helpers.h"
#include "run_params.h"
#include "test_dir.h"

namespace {

namespace fs = std::filesystem;

TEST(BusViewText, EveryKindOfFrameHasItsCells) {
  TBusFrame fd = BusFrameOf(0x18FEF100, {}, TBusDirection::Tx);
  fd.Frame.Fd = fd.Frame.Brs = true;
  fd.Frame.Length = 12;
  fd.Marks = kBusEsi;
  TBusFrame remote = BusFrameOf(0x7FF, {});
  remote.Marks = kBusRemote;
  remote.Frame.Length = 3;
  TBusFrame local = BusFrameOf(0x80000005, {0xAB});
  local.Marks = kBusLocal;
  TBusFrame error;
  error.Marks = kBusError;
  error.ErrorClass = (1u << ecNoAck) | (1u << ecBusOff);
  const struct {
    const char* Name;
    TBusFrame Frame;
    const char *Id, *Direction, *Kind, *Length, *Data;
  } cases[] = {
      {"classic", BusFrameOf(0x123, {0x01, 0xA0, 0xFF}), "123", "Rx", "classic", "3", "01 A0 FF"},
      {"no data", BusFrameOf(0x5, {}), "005", "Rx", "classic", "0", ""},
      {"29-bit FD", fd, "18FEF100", "Tx", "FD+BRS ESI", "12", "00 00 00 00 00 00 00 00 00 00 00 00"},
      {"bit 31, small", local, "00000005", "Rx local", "classic", "1", "AB"},
      {"remote", remote, "7FF", "Rx", "remote", "3", ""},
      {"error", error, "error", "Rx", "error", "", "no-ack, bus-off"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    EXPECT_EQ(BusIdText(c.Frame), c.Id);
    EXPECT_EQ(BusDirectionText(c.Frame), c.Direction);
    EXPECT_EQ(BusKindText(c.Frame), c.Kind);
    EXPECT_EQ(BusLengthText(c.Frame), c.Length);
    EXPECT_EQ(BusDataText(c.Frame), c.Data);
  }
}

TEST(BusViewText, PeriodsAndAges) {
  EXPECT_EQ(PeriodText(-1), "");
  EXPECT_EQ(PeriodText(10020000), "10.02");
  EXPECT_EQ(PeriodText(0), "0.00");
  EXPECT_EQ(AgoText(35400000), "35 ms");
  EXPECT_EQ(AgoText(-5), "0 ms") << "a wall clock set back reads as just now";
  EXPECT_EQ(AgoText(4210000000), "4.2 s");
  EXPECT_EQ(AgoText(125900000000), "125 s");
}

TEST(BusViewText, TheTraceTimeInItsThreeForms) {
  const char* zone = std::getenv("TZ");
  const std::string before = zone ? zone : "";
  setenv("TZ", "UTC", 1);
  tzset();
  // 2024-03-05 09:07:03.250001 UTC
  const int64_t at = 1709629623LL * 1000000000 + 250001000;
  EXPECT_EQ(TraceTimeText(TTraceTime::Absolute, at, std::nullopt, std::nullopt), "09:07:03.250001");
  EXPECT_EQ(TraceTimeText(TTraceTime::SinceStart, at, at - 12345678000, std::nullopt), "12.345678");
  EXPECT_EQ(TraceTimeText(TTraceTime::SinceStart, at, std::nullopt, std::nullopt), "0.000000");
  EXPECT_EQ(TraceTimeText(TTraceTime::SinceBefore, at, at, at - 10012000), "0.010012");
  EXPECT_EQ(TraceTimeText(TTraceTime::SinceBefore, at, at, std::nullopt), "") << "the first frame shown";
  EXPECT_EQ(TraceTimeText(TTraceTime::SinceBefore, at, at, at + 2500000), "-0.002500")
      << "a port's stamps out of order stay visible as such";
  if (zone)
    setenv("TZ", before.c_str(), 1);
  else
    unsetenv("TZ");
  tzset();
}

TEST(BusViewText, TheStatusLineSaysWhatThePortReports) {
  TBusViewFacts quiet;
  quiet.Counts.Received = 1200;
  quiet.Counts.Sent = 300;
  EXPECT_EQ(BusStatusText(quiet), "Rx 1200 frames · Tx 300 · bus load - · no error frames · dropped: none");

  TBusViewFacts busy = quiet;
  busy.ReceivedPerSecond = 799.6;
  busy.SentPerSecond = 100;
  busy.LoadPercent = 23.44;
  busy.ErrorFrames[ecNoAck] = 3;
  busy.ErrorFrames[ecBusOff] = 1;
  busy.State = TControllerState::ErrorPassive;
  busy.TxErrors = 128;
  busy.RxErrors = 0;
  busy.KernelDrops = 7;
  busy.RingDrops = 40;
  busy.TableDrops = 2;
  EXPECT_EQ(BusStatusText(busy),
            "Rx 1200 frames, 800/s · Tx 300, 100/s · bus load 23.4 % · error frames: no-ack 3, bus-off 1 · "
            "controller error-passive, TEC 128 REC 0 · dropped: kernel 7, ring 40, table 2");

  TBusViewFacts slcan = quiet;
  slcan.AdapterFlags = kSlcanDataOverrun | kSlcanErrorPassive;
  slcan.PortDrops = 5;
  EXPECT_EQ(BusStatusText(slcan), "Rx 1200 frames · Tx 300 · bus load - · no error frames · adapter flags: data "
                                  "overrun, error passive · dropped: port 5");
}

TEST(BusViewText, TheStatusLineReadsTheRunsStatus) {
  TBusStatus status;
  status.CountErrorFrame((1u << ecProtocol) | (1u << ecBusError));
  status.State = TControllerState::ErrorWarning;
  status.RxErrors = 96;
  status.KernelDrops = 9;
  const TBusViewFacts facts = FactsOf(status);
  EXPECT_EQ(facts.ErrorFrames[ecProtocol], 1u);
  EXPECT_EQ(facts.ErrorFrames[ecBusError], 1u);
  EXPECT_EQ(facts.State, TControllerState::ErrorWarning);
  EXPECT_EQ(facts.TxErrors, -1);
  EXPECT_EQ(facts.RxErrors, 96);
  EXPECT_EQ(facts.KernelDrops, 9u);
  EXPECT_EQ(facts.AdapterFlags, std::nullopt) << "no slcan adapter told any";
}

TEST(BusViewText, WhatThePortCanHear) {
  EXPECT_EQ(AbilityText(TReceiveAbility::Receiving, akSlcan), "");
  for (const uint8_t kind : {akOstrik, akVarnel}) {
    const std::string text = AbilityText(TReceiveAbility::SentOnly, kind);
    EXPECT_EQ(text.rfind((kind == akOstrik ? "Ostrik" : "Varnel") + std::string(" adapters cannot receive"), 0), 0u)
        << text;
    EXPECT_NE(text.find("the run's own frames (Tx)"), std::string::npos) << text;
  }
  EXPECT_EQ(AbilityText(TReceiveAbility::SentOnly, akSlcan).find("command set"), std::string::npos)
      << "only the command adapters lack it in their command set";
  EXPECT_NE(AbilityText(TReceiveAbility::Off, akSocketCan).find("Receiving is off"), std::string::npos);
  EXPECT_NE(AbilityText(TReceiveAbility::NoRun, akOstrik).find("No run yet"), std::string::npos);
}

TEST(BusViewText, TheTraceLine) {
  EXPECT_EQ(TraceLineText(1500, 1500, 100000, 0, false, 0), "Trace: 1500 frames (100000 at most)");
  EXPECT_EQ(TraceLineText(100000, 1200, 100000, 34, true, 50),
            "Trace: 100000 frames (100000 at most), 1200 shown, 34 older ones dropped · paused: 50 frames not traced");
}

TEST(BusViewFilter, IdentifiersDirectionAndNameTogether) {
  std::string error;
  const std::optional<TBusFilter> ids = TBusFilter::Parse("100:7F0", error);
  ASSERT_TRUE(ids) << error;
  TBusViewFilter filter;
  EXPECT_TRUE(filter.PassesAll());
  filter.Ids = *ids;
  const TBusFrame rx = BusFrameOf(0x105, {});
  const TBusFrame tx = BusFrameOf(0x10A, {}, TBusDirection::Tx);
  const TBusFrame other = BusFrameOf(0x205, {});
  EXPECT_TRUE(filter.Passes(rx, ""));
  EXPECT_TRUE(filter.Passes(tx, ""));
  EXPECT_FALSE(filter.Passes(other, ""));
  filter.Direction = TDirectionChoice::Tx;
  EXPECT_FALSE(filter.Passes(rx, ""));
  EXPECT_TRUE(filter.Passes(tx, ""));
  filter.Direction = TDirectionChoice::Both;
  filter.Name = "engine";
  EXPECT_TRUE(filter.Passes(rx, "EngineData")) << "in any letter case";
  EXPECT_FALSE(filter.Passes(tx, "GearboxInfo"));
  EXPECT_FALSE(filter.Passes(rx, "")) << "a frame of no message has no name to hold it";
  EXPECT_FALSE(filter.PassesAll());
}

class BusDatabases : public ::testing::Test {
 protected:
  std::string Copy(const char* fixture, const fs::path& from) {
    const fs::path to = dir_.Path() / fixture;
    fs::copy_file(from / fixture, to, fs::copy_options::overwrite_existing);
    return to.string();
  }
  const fs::path kDatabaseFixtures = fs::path(PELLARIN_SOURCE_DIR) / "tests" / "database" / "fixtures";
  const fs::path kWindowFixtures = fs::path(PELLARIN_SOURCE_DIR) / "tests" / "window" / "fixtures";
  TTestDir dir_;
};

TEST_F(BusDatabases, TheTemplatesNameAnIdentifierFirstTheOperatorsTheRest) {
  const std::string powertrain = Copy("powertrain.dbc", kDatabaseFixtures);
  const std::string device = Copy("device.dbc", kWindowFixtures);
  TBusDatabases databases;
  EXPECT_TRUE(databases.SetTemplateFiles({powertrain, powertrain}));
  EXPECT_FALSE(databases.SetTemplateFiles({powertrain})) << "the same files: nothing read again";
  // A template loaded again reads them anew, as the main window does.
  databases.ReadTemplatesAgain();
  EXPECT_TRUE(databases.SetTemplateFiles({powertrain}));
  const uint64_t generation = databases.Generation();
  EXPECT_EQ(databases.Open(device), "");
  EXPECT_GT(databases.Generation(), generation);
  EXPECT_EQ(databases.Names(), "powertrain.dbc (template), device.dbc");
  ASSERT_NE(databases.Index().Find(0x100), nullptr);
  EXPECT_EQ(databases.Index().Find(0x100)->Name, "EngineData") << "both define 100h: the template's names it";
  ASSERT_NE(databases.Index().Find(0x321), nullptr);
  EXPECT_EQ(databases.Index().Find(0x321)->Name, "DoorStatus");

  // A file that does not read is said, and the one before stays.
  WriteBytes(dir_.Path() / "broken.dbc", "BO_ 12 Broken: x\n");
  EXPECT_NE(databases.Open((dir_.Path() / "broken.dbc").string()), "");
  EXPECT_NE(databases.Index().Find(0x321), nullptr);
  EXPECT_NE(databases.Open((dir_.Path() / "gone.dbc").string()), "");

  databases.CloseOpened();
  EXPECT_EQ(databases.Index().Find(0x321), nullptr);
  // A template bound to none after one bound to some.
  databases.ReadTemplatesAgain();
  EXPECT_TRUE(databases.SetTemplateFiles({}));
  EXPECT_EQ(databases.Index().Find(0x100), nullptr);
  EXPECT_TRUE(databases.SetTemplateFiles({(dir_.Path() / "gone.dbc").string()}));
  EXPECT_EQ(databases.Index().Find(0x100), nullptr);
  ASSERT_EQ(databases.Problems().size(), 1u);
  EXPECT_NE(databases.Problems()[0].find("gone.dbc"), std::string::npos) << databases.Problems()[0];
  EXPECT_EQ(databases.Names(), "");
}

}  // namespace
