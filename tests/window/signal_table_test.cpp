// Frames made from a database in the window: the signal table beside the
// grid, whose typed values and chosen names reach the frame in the link
// block as a byte edit does, during a run too; values refused with the
// range named; a multiplexor that switches the signals that may be set; a
// template whose database is gone, loaded as bytes; and "New template from
// a database…".

#include <gtest/gtest.h>

#include <QAction>
#include <QComboBox>
#include <QFileDialog>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>

#include <set>

#include "adapter_emulator.h"
#include "command_exchange.h"
#include "form_fixture.h"
#include "grid_text.h"
#include "signal_table.h"
#include "template_from_database.h"
#include "text_lines.h"

namespace fs = std::filesystem;

namespace {

const fs::path kFixtures = fs::path(PELLARIN_SOURCE_DIR) / "tests" / "database" / "fixtures";

using TBytes = std::vector<uint8_t>;

class FormSignals : public TFormFixture {
 protected:
  // The database beside TEMPLATES, and template 0 made from it.
  TForm1& OpenMadeFrom(const std::string& fixture, const std::string& settings = "COM1\r\n0\r\n0\r\n0\r\n0\r\n") {
    fs::create_directories(Folder() / "dbc");
    fs::create_directories(Folder() / "TEMPLATES");
    fs::copy_file(kFixtures / fixture, Database(fixture), fs::copy_options::overwrite_existing);
    const TDatabaseTemplate made =
        TemplateFromDatabase({Database(fixture).string(), std::nullopt, std::nullopt, (Folder() / "TEMPLATES").string()});
    EXPECT_EQ(made.Error, "");
    WriteTemplate(0, JoinLines(made.Lines));
    WriteSettings(settings);
    OpenForm();
    ShowForm();
    return Form();
  }
  fs::path Database(const std::string& fixture) const { return Folder() / "dbc" / fixture; }

  // The signal table of grid row k, open.
  TSignalTable& SignalsOf(int k) {
    Form().StringGrid1->SelectRow(k);
    Form().Signals1->trigger();
    EXPECT_TRUE(WaitUntil([&] { return Form().SignalTable1->isVisible() && Form().SignalTable1->Shown().Frame == k; }));
    return *Form().SignalTable1;
  }
  static int RowOf(const TSignalTable& t, const std::string& name) {
    for (int row = 0; row < t.Table->rowCount(); ++row)
      if (t.Table->item(row, TSignalTable::kName)->text().toStdString() == name) return row;
    ADD_FAILURE() << "no signal " << name;
    return 0;
  }
  // Types into the Value cell's editor, as the operator does: the editor
  // opens on a double-click (here: editItem), Enter applies.
  static void Type(TSignalTable& t, const std::string& name, const std::string& keys) {
    QTableWidgetItem* item = t.Table->item(RowOf(t, name), TSignalTable::kValue);
    t.Table->setCurrentItem(item);
    t.Table->editItem(item);
    auto* editor = qobject_cast<QLineEdit*>(QApplication::focusWidget());
    ASSERT_NE(editor, nullptr) << "no editor opened on " << name;
    editor->selectAll();
    TypeKeys(editor, keys);
    // Enter commits through a queued call, as the item views do.
    HandleEventsFor(std::chrono::milliseconds(20));
  }
  static bool Editable(const TSignalTable& t, const std::string& name) {
    return (t.Table->item(RowOf(t, name), TSignalTable::kValue)->flags() & Qt::ItemIsEditable) != 0;
  }
  static void Choose(TSignalTable& t, const std::string& name, const QString& value) {
    QComboBox* box = t.NamedBox(RowOf(t, name));
    ASSERT_NE(box, nullptr);
    const int index = box->findText(value);
    ASSERT_GE(index, 0);
    box->setCurrentIndex(index);
    emit box->activated(index);
  }
  TBytes Data(int k) const {
    const TFrameContent f = FrameOf(block_.Messages[k]);
    return TBytes(f.Data, f.Data + f.Length);
  }
};

TEST_F(FormSignals, APhysicalValueTypedReachesTheFrameAndTheByteCellsFollow) {
  TForm1& f = OpenMadeFrom("powertrain.dbc");
  ASSERT_EQ(block_.MessageCount, 6);
  EXPECT_EQ(f.MessageName1->text(), "");
  TSignalTable& t = SignalsOf(0);
  EXPECT_EQ(f.MessageName1->text(), "EngineData");
  EXPECT_EQ(t.Header->text(), "Frame 0: EngineData (100h, 8 bytes) of ../dbc/powertrain.dbc");
  EXPECT_EQ(t.Table->rowCount(), 7);
  EXPECT_EQ(t.Table->item(RowOf(t, "EngineSpeed"), TSignalTable::kValue)->text(), "800.00 rpm");
  EXPECT_EQ(t.Table->item(RowOf(t, "EngineSpeed"), TSignalTable::kRange)->text(), "0 to 16383.75 rpm");
  EXPECT_TRUE(t.Table->item(RowOf(t, "EngineSpeed"), TSignalTable::kName)->toolTip().startsWith("Crankshaft speed\n"));

  Type(t, "EngineSpeed", "1000\n");
  EXPECT_EQ(t.Status->text(), "EngineSpeed is 1000.00 rpm");
  EXPECT_EQ(Data(0), (TBytes{0xA0, 0x0F, 0x3C, 0x00, 0x00, 0x00, 0x00, 0x00}));
  EXPECT_EQ(GridCellText(block_.Messages[0], kFirstByteColumn, false), "A0");
  EXPECT_EQ(t.Table->item(RowOf(t, "EngineSpeed"), TSignalTable::kRaw)->text(), "4000");

  // Rounded to the resolution, and said so.
  Type(t, "ThrottlePos", "33.33\n");
  EXPECT_EQ(t.Status->text(), "ThrottlePos is 33.3 %: 33.33 rounded to its resolution of 0.1 %");
  EXPECT_EQ(Data(0)[4], 0xD0);
  EXPECT_EQ(Data(0)[5], 0x14);

  // The counter is the rule's: greyed, and why in its tooltip.
  EXPECT_FALSE(Editable(t, "EngineData_Counter"));
  EXPECT_TRUE(t.Table->item(RowOf(t, "EngineData_Counter"), TSignalTable::kValue)
                  ->toolTip()
                  .contains("the counter rule sets at every transmission"));

  // Saved, the frame keeps its binding and its new bytes.
  f.SaveTemplate1->trigger();
  const std::vector<std::string> lines = SplitLines(ReadBytes(TemplatePath(0)));
  EXPECT_EQ(lines[8].substr(0, 39), "1 0009 00000100 A0 0F 3C 00 D0 14 00 00");
  EXPECT_NE(lines[8].find(" message=EngineData database=../dbc/powertrain.dbc"), std::string::npos) << lines[8];
  EXPECT_TRUE(boxes_.Texts().empty());
}

// A checksum of two or four bytes greys every signal in its bytes, as a
// one-byte checksum greys its one, and a value typed there changes nothing.
TEST_F(FormSignals, EverySignalInTheBytesOfAChecksumIsGreyedWhateverItsWidth) {
  fs::create_directories(Folder() / "dbc");
  fs::copy_file(kFixtures / "bytes.dbc", Database("bytes.dbc"));
  const struct {
    const char* rule;
    std::set<std::string> greyed;
  } cases[] = {
      {"checksum=2:xor", {"B2"}},
      {"checksum=2:crc16ccitt", {"B2", "B3"}},
      {"checksum=0:crc32p4", {"B0", "B1", "B2", "B3"}},
      {"checksum=4:crc32p4", {"B4", "B5", "B6", "B7"}},
  };
  std::vector<std::string> lines = {"Bytes", "500000", "4", "2", "200", "393", "10", "10"};
  for (const auto& c : cases)
    lines.push_back(std::string("1 0064 00000500 00 00 00 00 00 00 00 00 ") + c.rule +
                    " message=Bytes database=../dbc/bytes.dbc");
  WriteTemplate(0, TemplateText(lines));
  WriteSettings("COM1\r\n0\r\n0\r\n0\r\n0\r\n");
  OpenForm();
  ShowForm();
  ASSERT_EQ(block_.MessageCount, 4);
  for (int k = 0; k < 4; ++k) {
    const auto& c = cases[k];
    SCOPED_TRACE(c.rule);
    TSignalTable& t = SignalsOf(k);
    for (int b = 0; b < 8; ++b) {
      const std::string name = "B" + std::to_string(b);
      const bool greyed = c.greyed.count(name) != 0;
      EXPECT_EQ(Editable(t, name), !greyed) << name;
      if (greyed) {
        EXPECT_TRUE(t.Table->item(RowOf(t, name), TSignalTable::kValue)
                        ->toolTip()
                        .contains("the checksum rule computes at every transmission"))
            << name;
      }
    }
  }
  // What the table would apply, were the cell edited after all.
  TSignalTable& t = SignalsOf(2);
  const TBytes before = Data(2);
  EXPECT_FALSE(t.OnSet(2, RowOf(t, "B2"), "170").Ok);
  EXPECT_EQ(Data(2), before) << "a value in the checksum's bytes reached the frame";
  EXPECT_TRUE(boxes_.Texts().empty());
}

TEST_F(FormSignals, ANameChosenSetsItsRawValueAndARefusedValueNamesTheRange) {
  TForm1& f = OpenMadeFrom("powertrain.dbc");
  TSignalTable& t = SignalsOf(1);
  EXPECT_EQ(f.MessageName1->text(), "GearboxInfo");
  const TBytes before = Data(1);
  ASSERT_EQ(t.NamedBox(RowOf(t, "Gear"))->currentText(), "SNA");
  Choose(t, "Gear", "D");
  EXPECT_EQ(Data(1)[0] & 0x0F, 3);
  EXPECT_EQ(t.Status->text(), "Gear is 3");
  EXPECT_EQ(t.Table->item(RowOf(t, "Gear"), TSignalTable::kRaw)->text(), "3");

  const TBytes chosen = Data(1);
  Type(t, "OilTemp", "400\n");
  EXPECT_EQ(t.Status->text(), "400 degC lies outside OilTemp's range -236 to 275.875 degC");
  EXPECT_NE(t.Status->styleSheet(), "");
  EXPECT_EQ(Data(1), chosen) << "a refused value changed the frame";
  EXPECT_NE(before, chosen);
  EXPECT_TRUE(boxes_.Texts().empty());
}

TEST_F(FormSignals, AMultiplexorChangeSwitchesTheSignalsThatMayBeSet) {
  OpenMadeFrom("multiplexed.dbc");
  TSignalTable& t = SignalsOf(0);  // SensorMux, MuxId 1 to start with
  EXPECT_TRUE(Editable(t, "Pressure"));
  EXPECT_FALSE(Editable(t, "Temperature"));
  EXPECT_TRUE(t.Table->item(RowOf(t, "Temperature"), TSignalTable::kValue)
                  ->toolTip()
                  .contains("Temperature is not in the frame while MuxId is 1: it is sent when MuxId is 0"));
  Choose(t, "MuxId", "Climate");
  EXPECT_EQ(Data(0)[0], 0x00);
  EXPECT_TRUE(Editable(t, "Temperature"));
  EXPECT_TRUE(Editable(t, "Humidity"));
  EXPECT_FALSE(Editable(t, "Pressure"));
  Type(t, "Temperature", "-12.5\n");
  EXPECT_EQ(t.Status->text(), "Temperature is -12.50 degC");
  EXPECT_EQ(Data(0)[1], 0x1E);  // raw -1250 = FB1Eh
  EXPECT_EQ(Data(0)[2], 0xFB);
}

TEST_F(FormSignals, ATemplateWhoseDatabaseIsGoneLoadsAsBytesAndSaysWhichFrames) {
  OpenMadeFrom("powertrain.dbc");
  const TBytes engine = Data(0);
  CloseForm();
  fs::remove(Database("powertrain.dbc"));
  boxes_.Clear();
  TForm1& f = OpenForm();
  ShowForm();
  ASSERT_EQ(block_.MessageCount, 6);
  EXPECT_EQ(Data(0), engine);
  ASSERT_EQ(boxes_.Texts().size(), 1u);
  const std::string box = boxes_.Texts()[0].toStdString();
  EXPECT_EQ(box.rfind("Template 0.ini: its frames are bound to database messages\nThe database ../dbc/powertrain.dbc "
                      "cannot be read: ",
                      0),
            0u)
      << box;
  EXPECT_NE(box.find("; frames 0 to 5 load as bytes, without signals"), std::string::npos) << box;
  TSignalTable& t = SignalsOf(2);
  EXPECT_EQ(f.MessageName1->text(), "BrakeStatus");
  EXPECT_EQ(t.Table->rowCount(), 0);
  EXPECT_NE(t.Header->text().indexOf("cannot be read"), -1) << t.Header->text().toStdString();
}

TEST_F(FormSignals, ADatabasePickedInTheMenuBecomesTheNextTemplateOfTheNodeChosen) {
  WriteTemplate(0, TemplateText({"Zero", "500000", "4", "2", "200", "393", "10", "10", "1 0064 00000100 11 22 33"}));
  WriteSettings("COM1\r\n0\r\n0\r\n0\r\n0\r\n");
  fs::create_directories(Folder() / "dbc");
  fs::copy_file(kFixtures / "powertrain.dbc", Database("powertrain.dbc"));
  TForm1& f = OpenForm();
  ShowForm();
  WhenModal<QFileDialog>(&f, [&](QFileDialog& d) {
    EXPECT_EQ(d.windowTitle(), "New template from a database");
    ChooseFile(d, Database("powertrain.dbc").string());
  });
  // The nodes are asked for once the file is picked.
  QStringList offered;
  WhenModal<QInputDialog>(&f, [&](QInputDialog& ask) {
    offered = ask.comboBoxItems();
    ask.setTextValue(QStringLiteral("Dash"));
    ask.accept();
  });
  f.NewTemplateFromDatabase1->trigger();
  EXPECT_EQ(offered, (QStringList{"Every message with a cycle time", "Engine", "Gearbox", "Brake", "Dash", "Gateway"}));
  ASSERT_TRUE(WaitUntil([&] { return f.ComboBox5->count() == 2; }));
  EXPECT_TRUE(boxes_.Texts().empty()) << boxes_.Texts().front().toStdString();
  EXPECT_EQ(f.ComboBox5->currentIndex(), 1);
  EXPECT_EQ(f.ComboBox5->itemText(1).toStdString(), "From powertrain.dbc, node Dash: 2 messages");
  ASSERT_EQ(block_.MessageCount, 2);
  EXPECT_EQ(FrameOf(block_.Messages[1]).CanId, 0x301u);
  f.StringGrid1->SelectRow(1);
  HandleEventsFor(std::chrono::milliseconds(150));
  EXPECT_EQ(f.MessageName1->text(), "DashEvent");
  EXPECT_NE(ReadBytes(TemplatePath(1)).find(" message=DashEvent database=../dbc/powertrain.dbc"), std::string::npos);
}

TEST_F(FormSignals, ADatabaseWithoutCycleTimesOffersEveryMessageSwitchedOff) {
  WriteSettings("COM1\r\n0\r\n-1\r\n0\r\n0\r\n");
  fs::create_directories(Folder() / "dbc");
  fs::copy_file(kFixtures / "no_cycle_times.dbc", Database("no_cycle_times.dbc"));
  TForm1& f = OpenForm();
  ShowForm();
  WhenModal<QFileDialog>(&f, [&](QFileDialog& d) { ChooseFile(d, Database("no_cycle_times.dbc").string()); });
  QStringList offered;
  WhenModal<QInputDialog>(&f, [&](QInputDialog& ask) {
    offered = ask.comboBoxItems();
    ask.accept();
  });
  f.NewTemplateFromDatabase1->trigger();
  ASSERT_FALSE(offered.isEmpty());
  EXPECT_EQ(offered.front().toStdString(), "Every message, switched off (none has a cycle time)");
  ASSERT_TRUE(WaitUntil([&] { return block_.MessageCount == 6; }));
  EXPECT_TRUE(boxes_.Texts().empty()) << boxes_.Texts().front().toStdString();
  for (int k = 0; k < 6; ++k) {
    EXPECT_EQ(block_.Messages[k].Enabled.load(), 0) << k;
    EXPECT_EQ(FrameOf(block_.Messages[k]).Period, 999u) << k;
  }
}

TEST_F(FormSignals, DuringARunASignalSetReachesTheWireFromTheFramesNextTransmission) {
  TAdapterEmulator emulator({});
  ASSERT_TRUE(emulator.Start());
  TForm1& f = OpenMadeFrom("powertrain.dbc", emulator.SlavePath() + "\r\n0\r\n0\r\n0\r\n0\r\n");
  ASSERT_TRUE(WorkerAlive());
  f.Button1->click();
  const auto wire = [&](uint32_t canId) {
    uint8_t id[4];
    EncodeCanId(canId, id);
    std::vector<TBytes> data;
    for (const TRecordedFrame& r : emulator.Frames())
      if (r.Bytes.size() >= 6 && r.Bytes[0] == kCanFrameCode && std::equal(id, id + 4, r.Bytes.begin() + 2))
        data.emplace_back(r.Bytes.begin() + 6, r.Bytes.end());
    return data;
  };
  // DashRequest (300h): Brightness at 0.5 % a bit, byte 1.
  ASSERT_TRUE(WaitUntil([&] { return f.Label1->text() == "Exchange" && wire(0x300).size() >= 2; }));
  TSignalTable& t = SignalsOf(4);
  Type(t, "Brightness", "42.5\n");
  ASSERT_EQ(t.Status->text(), "Brightness is 42.5 %");
  ASSERT_TRUE(WaitUntil([&] {
    const auto data = wire(0x300);
    return std::count_if(data.begin(), data.end(), [](const TBytes& d) { return d.size() == 3 && d[1] == 85; }) >= 2;
  }));
  // Once out, the new value stays, and every frame is whole.
  const auto data = wire(0x300);
  const auto first = std::find_if(data.begin(), data.end(), [](const TBytes& d) { return d[1] == 85; });
  for (auto d = data.begin(); d != data.end(); ++d) {
    ASSERT_EQ(d->size(), 3u);
    EXPECT_EQ((*d)[1], d < first ? 0 : 85);
    EXPECT_EQ((*d)[2], 0x0C) << "TargetTemp kept its start value";
  }
  EXPECT_EQ(block_.Command.load() & cmdRun, cmdRun) << "the run went on";
  f.Button2->click();
  ASSERT_TRUE(WaitUntil([&] { return f.Label1->text() == "Idle"; }));
  CloseForm();
  emulator.Stop();
}

}  // namespace
