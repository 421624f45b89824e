// The bus view with frames put into the receive record's ring as a run's
// worker puts them: rows per identifier, kind and direction with counts
// and periods; the changed bytes marked, also on the screen; the filters;
// signals decoded from the template's database and one opened for the
// view; the trace's ring bounded, its pause, its clear and its times;
// the batches the models change in; the view opened by F5.

#include <gtest/gtest.h>

#include <QComboBox>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QToolBar>

#include "bus_data_delegate.h"
#include "bus_view_fixture.h"
#include "grid_text.h"
#include "template_from_database.h"
#include "text_lines.h"

namespace fs = std::filesystem;

namespace {

const fs::path kDatabaseFixtures = fs::path(PELLARIN_SOURCE_DIR) / "tests" / "database" / "fixtures";
const fs::path kWindowFixtures = fs::path(PELLARIN_SOURCE_DIR) / "tests" / "window" / "fixtures";

class BusView : public TBusViewFixture {
 protected:
  // Template 0 made from a database beside TEMPLATES, as "New template
  // from a database…" makes it: its frames bound to their messages.
  void MakeTemplateFrom(const char* fixture) {
    fs::create_directories(Folder() / "dbc");
    fs::create_directories(Folder() / "TEMPLATES");
    fs::copy_file(kDatabaseFixtures / fixture, Folder() / "dbc" / fixture, fs::copy_options::overwrite_existing);
    const TDatabaseTemplate made = TemplateFromDatabase(
        {(Folder() / "dbc" / fixture).string(), std::nullopt, std::nullopt, (Folder() / "TEMPLATES").string()});
    ASSERT_EQ(made.Error, "");
    WriteTemplate(0, JoinLines(made.Lines));
    WriteSettings("COM1\r\n0\r\n0\r\n0\r\n0\r\n");
  }
  // The decoded signals under a row: "name=value" each.
  QStringList SignalsOf(const QModelIndex& row) {
    QStringList texts;
    const QAbstractItemModel& m = View().TableOrder();
    const QModelIndex parent = row.sibling(row.row(), 0);
    for (int r = 0; r < m.rowCount(parent); ++r)
      texts << m.index(r, TBusTableModel::kMessage, parent).data().toString() + "=" +
                   m.index(r, TBusTableModel::kData, parent).data().toString();
    return texts;
  }
  // Pixels of the changed bytes' ground in the table as painted.
  int ChangedPixels() {
    View().TableView->viewport()->repaint();
    const QImage image = View().TableView->viewport()->grab().toImage();
    const QRgb marked = TBusDataDelegate::ChangedColor().rgb();
    int count = 0;
    for (int y = 0; y < image.height(); ++y)
      for (int x = 0; x < image.width(); ++x) count += image.pixel(x, y) == marked ? 1 : 0;
    return count;
  }
};

TEST_F(BusView, ReceivedFramesShowPerIdentifierWithCountsAndPeriods) {
  OpenView();
  // 123h at 0, 10 and 30 ms; 18FEF100h of our own once; 123h as an FD
  // frame, and 123h sent by us: rows of their own.
  Push(FrameAt(0, 0x123, {1, 2}));
  Push(FrameAt(10, 0x123, {1, 2}));
  Push(FrameAt(30, 0x123, {1, 2}));
  Push(FrameAt(31, 0x98FEF100, {9}, TBusDirection::Tx));
  TBusFrame fd = FrameAt(32, 0x123, {});
  fd.Frame.Fd = true;
  fd.Frame.Length = 12;
  Push(fd);
  Push(FrameAt(33, 0x123, {7}, TBusDirection::Tx));
  Tick();
  // By identifier: 11-bit before 29-bit, Rx before Tx.
  EXPECT_EQ(ShownIds(), QStringList({"123", "123", "123", "18FEF100"}));
  const QModelIndex rx = RowOf("123");
  ASSERT_TRUE(rx.isValid());
  EXPECT_EQ(Cell(rx, TBusTableModel::kCount), "3");
  EXPECT_EQ(Cell(rx, TBusTableModel::kPeriod), "20.00");
  EXPECT_EQ(Cell(rx, TBusTableModel::kMin), "10.00");
  EXPECT_EQ(Cell(rx, TBusTableModel::kMax), "20.00");
  EXPECT_EQ(Cell(rx, TBusTableModel::kKind), "classic");
  EXPECT_EQ(Cell(rx, TBusTableModel::kLength), "2");
  EXPECT_EQ(Cell(rx, TBusTableModel::kData), "01 02");
  EXPECT_TRUE(Cell(rx, TBusTableModel::kAgo).endsWith(" s")) << Cell(rx, TBusTableModel::kAgo).toStdString();
  const QModelIndex tx = RowOf("18FEF100", "Tx");
  ASSERT_TRUE(tx.isValid());
  EXPECT_EQ(Cell(tx, TBusTableModel::kCount), "1");
  EXPECT_EQ(Cell(tx, TBusTableModel::kPeriod), "") << "one frame has no period";
  EXPECT_TRUE(RowOf("123", "Tx").isValid());
  EXPECT_EQ(TraceColumn(TBusTraceModel::kId), QStringList({"123", "123", "123", "18FEF100", "123", "123"}));
  EXPECT_EQ(TraceColumn(TBusTraceModel::kKind)[4], "FD");
  // Frames that come later count on in the same row.
  Push(FrameAt(45, 0x123, {1, 2}));
  Tick();
  EXPECT_EQ(Cell(RowOf("123"), TBusTableModel::kCount), "4");
  EXPECT_EQ(Cell(RowOf("123"), TBusTableModel::kPeriod), "15.00");
  EXPECT_TRUE(View().Status->text().startsWith("Rx 5 frames")) << View().Status->text().toStdString();
  EXPECT_NE(View().Status->text().indexOf("Tx 2"), -1) << View().Status->text().toStdString();

  // An error frame has a row of its classes; the port's reports reach the
  // status line.
  TBusFrame error = FrameAt(50, 0, {0, 0, 0, 0, 0, 0, 0, 0});
  error.Marks = kBusError;
  error.ErrorClass = 1u << ecNoAck;
  Push(error);
  receive_.Status.CountErrorFrame(error.ErrorClass);
  receive_.Status.KernelDrops = 3;
  receive_.Status.State = TControllerState::ErrorWarning;
  receive_.Status.TxErrors = 97;
  Tick();
  const QModelIndex errors = RowOf("error");
  ASSERT_TRUE(errors.isValid());
  EXPECT_EQ(Cell(errors, TBusTableModel::kData), "no-ack");
  EXPECT_EQ(ShownIds().back(), "error") << "after every identifier";
  const std::string status = View().Status->text().toStdString();
  EXPECT_NE(status.find("error frames: no-ack 1"), std::string::npos) << status;
  EXPECT_NE(status.find("controller error-warning, TEC 97 REC -"), std::string::npos) << status;
  EXPECT_NE(status.find("dropped: kernel 3"), std::string::npos) << status;
}

// A view that falls behind the ring (here: no tick while 70,000 frames
// come) loses the oldest of them, and says how many.
TEST_F(BusView, FramesTheRingLostBeforeTheViewCameAreCounted) {
  OpenView();
  Tick();
  for (uint32_t n = 0; n < 70000; ++n) Push(FrameAt(n / 10, 0x100, {static_cast<uint8_t>(n)}));
  Tick();
  const uint64_t lost = 70000 - View().Table().Frames();
  EXPECT_GE(lost, 70000u - TBusRing::kCapacity);
  const std::string status = View().Status->text().toStdString();
  EXPECT_NE(status.find("dropped: ring " + std::to_string(lost)), std::string::npos) << status;
  EXPECT_EQ(Cell(RowOf("100"), TBusTableModel::kCount).toULongLong(), View().Table().Frames());
  // A run's start counts afresh.
  View().BeginRun(TRunParams{});
  EXPECT_NE(View().Status->text().indexOf("dropped: none"), -1) << View().Status->text().toStdString();
}

TEST_F(BusView, TheBytesThatChangedFromTheFrameBeforeAreMarked) {
  OpenView();
  Push(FrameAt(0, 0x100, {0x11, 0x22, 0x33}));
  Tick();
  const auto changed = [&] { return RowOf("100").sibling(RowOf("100").row(), TBusTableModel::kData).data(TBusTableModel::kChangedRole).toULongLong(); };
  EXPECT_EQ(changed(), 0u) << "a first frame has nothing to differ from";
  EXPECT_EQ(ChangedPixels(), 0);
  Push(FrameAt(10, 0x100, {0x11, 0x99, 0x33}));
  Tick();
  EXPECT_EQ(changed(), 0b010u);
  const int oneByte = ChangedPixels();
  EXPECT_GT(oneByte, 0) << "the changed byte is painted on its coloured ground";
  Push(FrameAt(20, 0x100, {0x10, 0x98, 0x33, 0x44}));
  Tick();
  EXPECT_EQ(changed(), 0b1011u) << "bytes 0 and 1 differ, byte 3 is new";
  EXPECT_GT(ChangedPixels(), 2 * oneByte);
  Push(FrameAt(30, 0x100, {0x10, 0x98, 0x33, 0x44}));
  Tick();
  EXPECT_EQ(changed(), 0u);
  EXPECT_EQ(ChangedPixels(), 0);
}

TEST_F(BusView, TheFiltersTakeIdentifiersDirectionsAndNames) {
  MakeTemplateFrom("powertrain.dbc");
  OpenView();
  for (int i = 0; i < 3; ++i) {
    Push(FrameAt(10 * i, 0x100, {0, 0, 0, 0, 0, 0, 0, 0}, TBusDirection::Tx));
    Push(FrameAt(10 * i + 1, 0x200, {0, 0, 0, 0, 0, 0}));
    Push(FrameAt(10 * i + 2, 0x7E8, {2, 0x50, 3}));
    Push(FrameAt(10 * i + 3, 0x98FEF1E5, {1}));  // BrakeStatus, 29-bit
  }
  Tick();
  ASSERT_EQ(ShownIds(), QStringList({"100", "200", "7E8", "18FEF1E5"}));
  TBusView& v = View();
  v.IdFilter->setText("100:7FF,7E0:7F0");
  EXPECT_EQ(ShownIds(), QStringList({"100", "7E8"}));
  EXPECT_EQ(TraceColumn(TBusTraceModel::kId), QStringList({"100", "7E8", "100", "7E8", "100", "7E8"}));
  // A filter half typed keeps the one before, in red, with why.
  v.IdFilter->setText("100:7FF,7E0:7G");
  EXPECT_EQ(ShownIds(), QStringList({"100", "7E8"}));
  EXPECT_NE(v.IdFilter->styleSheet().indexOf("color"), -1);
  EXPECT_NE(v.IdFilter->toolTip().indexOf("is not ID:MASK"), -1) << v.IdFilter->toolTip().toStdString();
  // Eight digits: a 29-bit identifier; ~ inverts.
  v.IdFilter->setText("18FEF1E5:1FFFFFFF");
  EXPECT_EQ(ShownIds(), QStringList({"18FEF1E5"}));
  EXPECT_EQ(v.IdFilter->toolTip(), "");
  v.IdFilter->setText("100~7FF");
  EXPECT_EQ(ShownIds(), QStringList({"200", "7E8", "18FEF1E5"}));
  v.IdFilter->clear();
  v.DirectionFilter->setCurrentIndex(2);  // Tx
  EXPECT_EQ(ShownIds(), QStringList({"100"}));
  EXPECT_EQ(TraceColumn(TBusTraceModel::kDirection), QStringList({"Tx", "Tx", "Tx"}));
  v.DirectionFilter->setCurrentIndex(0);
  v.NameFilter->setText("info");
  EXPECT_EQ(ShownIds(), QStringList({"200"})) << "GearboxInfo";
  EXPECT_EQ(TraceColumn(TBusTraceModel::kMessage), QStringList({"GearboxInfo", "GearboxInfo", "GearboxInfo"}));
  // New frames pass the filter in force as they come.
  Push(FrameAt(50, 0x200, {1, 0, 0, 0, 0, 0}));
  Push(FrameAt(51, 0x100, {1, 0, 0, 0, 0, 0, 0, 0}, TBusDirection::Tx));
  Tick();
  EXPECT_EQ(TraceColumn(TBusTraceModel::kId).size(), 4);
  v.NameFilter->clear();
  EXPECT_EQ(ShownIds().size(), 4);
  EXPECT_EQ(TraceColumn(TBusTraceModel::kId).size(), 14);
}

TEST_F(BusView, SignalsAreDecodedByTheTemplatesDatabaseAndOneOpenedForTheView) {
  MakeTemplateFrom("powertrain.dbc");
  OpenView();
  EXPECT_NE(View().DatabaseLine->text().indexOf("powertrain.dbc (template)"), -1)
      << View().DatabaseLine->text().toStdString();
  // EngineSpeed 4000 * 0.25, CoolantTemp 130 - 40, Torque 200 * 0.5,
  // ThrottlePos 333 * 0.1, EngineRunning 1, the counter 5.
  Push(FrameAt(0, 0x100, {0xA0, 0x0F, 0x82, 0xC8, 0xD0, 0x54, 0x05, 0x77}));
  // Gear 3 "D" in GearboxInfo's Motorola bits 3 to 0.
  Push(FrameAt(1, 0x200, {0x03, 0, 0, 0, 0, 0}, TBusDirection::Tx));
  Push(FrameAt(2, 0x321, {0x03, 0x64, 0x02}));
  Tick();
  const QModelIndex engine = RowOf("100");
  ASSERT_TRUE(engine.isValid());
  EXPECT_EQ(Cell(engine, TBusTableModel::kMessage), "EngineData");
  EXPECT_EQ(SignalsOf(engine),
            QStringList({"EngineSpeed=1000.00 rpm", "CoolantTemp=90 degC", "Torque=100.0 Nm", "ThrottlePos=33.3 %",
                         "EngineRunning=1", "EngineData_Counter=5", "EngineData_Checksum=119"}));
  const QModelIndex gearbox = RowOf("200", "Tx");
  ASSERT_TRUE(gearbox.isValid());
  EXPECT_NE(SignalsOf(gearbox).indexOf("Gear=3 D"), -1) << SignalsOf(gearbox).join(", ").toStdString();
  EXPECT_EQ(Cell(RowOf("321"), TBusTableModel::kMessage), "") << "no database knows 321h yet";

  // The device's own database, opened for the view alone.
  WhenModal<QFileDialog>(&View(), [](QFileDialog& d) { ChooseFile(d, (kWindowFixtures / "device.dbc").string()); });
  View().OpenDatabase1->trigger();
  ASSERT_TRUE(View().CloseDatabase1->isEnabled());
  EXPECT_NE(View().DatabaseLine->text().indexOf("device.dbc"), -1);
  Tick();
  const QModelIndex door = RowOf("321");
  ASSERT_TRUE(door.isValid());
  EXPECT_EQ(Cell(door, TBusTableModel::kMessage), "DoorStatus");
  EXPECT_EQ(SignalsOf(door), QStringList({"DoorOpen=1", "Lock=1 Locked", "CabinTemp=30.0 degC", "DoorStatus_Counter=2"}));
  EXPECT_EQ(Cell(RowOf("100"), TBusTableModel::kMessage), "EngineData") << "100h stays the template's message";
  EXPECT_EQ(TraceColumn(TBusTraceModel::kMessage), QStringList({"EngineData", "GearboxInfo", "DoorStatus"}));
  // A new frame is decoded anew; the changed value shows.
  Push(FrameAt(12, 0x321, {0x00, 0x64, 0x03}));
  Tick();
  EXPECT_EQ(SignalsOf(RowOf("321")).front(), "DoorOpen=0");

  // A file that is no database is said, and the one before stays.
  WriteBytes(Folder() / "notes.dbc", "BO_ 1 Broken: nonsense\n");
  WhenModal<QFileDialog>(&View(), [&](QFileDialog& d) { ChooseFile(d, (Folder() / "notes.dbc").string()); });
  View().OpenDatabase1->trigger();
  ASSERT_EQ(boxes_.Texts().size(), 1u);
  EXPECT_NE(boxes_.Texts()[0].indexOf("notes.dbc"), -1) << boxes_.Texts()[0].toStdString();
  EXPECT_EQ(Cell(RowOf("321"), TBusTableModel::kMessage), "DoorStatus");
  View().CloseDatabase1->trigger();
  Tick();
  EXPECT_EQ(Cell(RowOf("321"), TBusTableModel::kMessage), "");

  // The database edited and the template loaded again: both windows read
  // it as it now stands.
  const fs::path database = Folder() / "dbc" / "powertrain.dbc";
  std::string text = ReadBytes(database);
  text.replace(text.find("SG_ EngineSpeed"), 15, "SG_ CrankSpeed");
  WriteBytes(database, text);
  QTest::mouseClick(Form().Button4, Qt::LeftButton);
  Push(FrameAt(20, 0x100, {0xA0, 0x0F, 0x82, 0xC8, 0xD0, 0x54, 0x05, 0x77}));
  Tick();
  EXPECT_EQ(SignalsOf(RowOf("100")).front(), "CrankSpeed=1000.00 rpm");
}

TEST_F(BusView, TheTraceHoldsAHundredThousandFramesAndDropsTheOldest) {
  OpenView();
  TBusView& v = View();
  // Each frame's data is its number; the ring carries at most 65536 at a
  // time, so the frames come in ticks of 25000.
  uint32_t n = 0;
  const auto pushUpTo = [&](uint32_t end) {
    for (; n < end; ++n) {
      TBusFrame f = FrameAt(n / 10, 0x100, {});
      f.Frame.Length = 4;
      for (int i = 0; i < 4; ++i) f.Frame.Data[i] = static_cast<uint8_t>(n >> (8 * i));
      Push(f);
      if (n % 25000 == 24999) Tick();
    }
    Tick();
  };
  pushUpTo(100010);
  EXPECT_EQ(v.Trace().Size(), 100000u);
  EXPECT_EQ(v.Trace().Dropped(), 10u);
  ASSERT_EQ(v.TraceModel().rowCount(), 100000);
  EXPECT_EQ(v.TraceModel().index(0, TBusTraceModel::kData).data().toString().toStdString(), "0A 00 00 00")
      << "frame 10 leads";
  EXPECT_EQ(v.TraceModel().index(99999, TBusTraceModel::kData).data().toString().toStdString(), "A9 86 01 00")
      << "frame 100009";
  EXPECT_NE(v.TraceLine->text().indexOf("10 older ones dropped"), -1) << v.TraceLine->text().toStdString();
  EXPECT_EQ(Cell(RowOf("100"), TBusTableModel::kCount), "100010") << "the table counts every frame";
  EXPECT_NE(v.Status->text().indexOf("dropped: none"), -1) << "the trace's own drops are not the bus's";

  // Paused, the trace holds still; the table and the count go on.
  v.Pause->trigger();
  pushUpTo(100015);
  EXPECT_EQ(v.Trace().End(), 100010u);
  EXPECT_EQ(v.PassedOver(), 5u);
  EXPECT_EQ(Cell(RowOf("100"), TBusTableModel::kCount), "100015");
  EXPECT_NE(v.TraceLine->text().indexOf("paused: 5 frames not traced"), -1) << v.TraceLine->text().toStdString();
  v.Pause->trigger();
  pushUpTo(100016);
  EXPECT_EQ(v.Trace().End(), 100011u);
  EXPECT_EQ(v.TraceModel().index(99999, TBusTraceModel::kData).data().toString().toStdString(), "AF 86 01 00")
      << "frame 100015";

  v.Clear->trigger();
  EXPECT_EQ(v.TraceModel().rowCount(), 0);
  EXPECT_EQ(v.TableOrder().rowCount(), 0);
  EXPECT_EQ(v.PassedOver(), 0u);
  pushUpTo(100017);
  EXPECT_EQ(v.TraceModel().rowCount(), 1);
  EXPECT_EQ(Cell(RowOf("100"), TBusTableModel::kCount), "1");
}

TEST_F(BusView, TheTraceTellsTimeSinceTheStartSinceTheFrameBeforeOrOfDay) {
  OpenView();
  Push(FrameAt(0, 0x10, {}));
  Push(FrameAt(10, 0x20, {}));
  Push(FrameAt(25, 0x10, {}));
  Tick();
  EXPECT_EQ(TraceColumn(TBusTraceModel::kTime), QStringList({"0.000000", "0.010000", "0.025000"}));
  View().TimeForm->setCurrentIndex(1);
  EXPECT_EQ(TraceColumn(TBusTraceModel::kTime), QStringList({"", "0.010000", "0.015000"}));
  // Since the frame shown before: with a filter, the period of one identifier.
  View().IdFilter->setText("10:7FF");
  EXPECT_EQ(TraceColumn(TBusTraceModel::kTime), QStringList({"", "0.025000"}));
  View().TimeForm->setCurrentIndex(2);
  const QStringList ofDay = TraceColumn(TBusTraceModel::kTime);
  ASSERT_EQ(ofDay.size(), 2);
  EXPECT_TRUE(QRegularExpression("^\\d\\d:\\d\\d:\\d\\d\\.\\d{6}$").match(ofDay[0]).hasMatch()) << ofDay[0].toStdString();
}

// However many frames came, a tick changes the models in one batch: the
// window's cost follows the ticks, never the frames.
TEST_F(BusView, ATickChangesTheModelsInOneBatch) {
  OpenView();
  Tick();
  QSignalSpy traceRows(&View().TraceModel(), &QAbstractItemModel::rowsInserted);
  QSignalSpy tableRows(&View().TableModel(), &QAbstractItemModel::rowsInserted);
  QSignalSpy tableChanges(&View().TableModel(), &QAbstractItemModel::dataChanged);
  for (int i = 0; i < 8000; ++i) Push(FrameAt(i / 8, 0x100 + static_cast<uint32_t>(i % 50), {static_cast<uint8_t>(i)}));
  Tick();
  EXPECT_EQ(View().TraceModel().rowCount(), 8000);
  EXPECT_EQ(traceRows.count(), 1);
  EXPECT_EQ(tableRows.count(), 1) << "50 new identifiers, one insertion";
  int topLevel = 0;
  for (const QList<QVariant>& change : tableChanges) topLevel += change[0].toModelIndex().parent().isValid() ? 0 : 1;
  EXPECT_EQ(topLevel, 1);
}

TEST_F(BusView, F5OpensTheViewWhichReadTheRingWhileClosed) {
  OpenForm();
  ShowForm();
  ActivateForm();
  EXPECT_FALSE(Form().BusView->isVisible());
  Push(FrameAt(0, 0x555, {1}));
  Push(FrameAt(5, 0x555, {2}));
  View().Refresh();
  QTest::keyClick(&Form(), Qt::Key_F5);
  ASSERT_TRUE(WaitUntil([&] { return View().isVisible(); }));
  const QModelIndex row = RowOf("555");
  ASSERT_TRUE(row.isValid());
  EXPECT_EQ(Cell(row, TBusTableModel::kCount), "2");
  EXPECT_EQ(View().TraceModel().rowCount(), 2);
  // Its own window, beside the main window, which stays as it is.
  EXPECT_TRUE(View().isWindow());
  EXPECT_EQ(Form().size(), QSize(kDesignClientWidth, Form().height()));
}

}  // namespace
