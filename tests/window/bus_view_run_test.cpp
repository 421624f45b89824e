// The bus view through whole runs on the "Virtual adapter" port: the
// run's own confirmed frames, counted per identifier as the grid counts
// them, with their periods and in the trace in order; for a command
// adapter the word that it cannot receive; and the switch that turns
// receiving off, reaching the receive record and kept for the next start.

#include <gtest/gtest.h>

#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QToolBar>

#include "bus_view_fixture.h"
#include "settings_file.h"
#include "text_lines.h"

namespace {

constexpr uint32_t kIds[] = {0x100, 0x200, 0x80000300};
const char* const kShownIds[] = {"100", "200", "00000300"};

class BusViewRun : public TBusViewFixture {
 protected:
  // The window on the virtual adapter of the kind (the Hardw list's index).
  void OpenOn(int kind) {
    WriteTemplate(0, TemplateText({"Run", "500000", "4", "2", "238", "393", "10", "10", "1 000A 00000100 11 22 33",
                                   "1 0014 00000200 44 55", "1 001E 80000300 66"}));
    WriteSettings("Virtual adapter\r\n" + std::to_string(kind) + "\r\n0\r\n0\r\n0\r\n");
    OpenView();
    ASSERT_EQ(block_.MessageCount, 3);
    ASSERT_TRUE(WorkerAlive());
  }
  uint32_t Sent(int slot) const { return block_.Messages[slot].SentCount.load(); }
  // Start, until every frame went out a few times.
  void RunAWhile() {
    QTest::mouseClick(Form().Button1, Qt::LeftButton);
    ASSERT_TRUE(WaitUntil([&] {
      return Form().Label1->text() == "Exchange" && Sent(0) >= 12 && Sent(1) >= 6 && Sent(2) >= 4;
    })) << "status " << Form().Label1->text().toStdString() << ", errors " << Form().Label2->text().toStdString();
  }
  void Stop() {
    QTest::mouseClick(Form().Button2, Qt::LeftButton);
    ASSERT_TRUE(WaitUntil([&] { return Form().Label1->text() == "Idle" && Form().TableWritable(); }));
    Tick();
  }
  static double Number(const QString& text) { return text.toDouble(); }

  // Every frame of the run in the table, counted as the grid counts it,
  // with a period, and in the trace in the order of its times.
  void ExpectTheRunsOwnFrames() {
    uint64_t total = 0;
    for (int k = 0; k < 3; ++k) {
      SCOPED_TRACE(kShownIds[k]);
      const QModelIndex row = RowOf(kShownIds[k], "Tx");
      ASSERT_TRUE(row.isValid());
      EXPECT_EQ(Cell(row, TBusTableModel::kCount).toULongLong(), Sent(k)) << "as the grid counts it";
      const double last = Number(Cell(row, TBusTableModel::kPeriod));
      const double min = Number(Cell(row, TBusTableModel::kMin));
      const double max = Number(Cell(row, TBusTableModel::kMax));
      EXPECT_GT(min, 0);
      EXPECT_LE(min, last);
      EXPECT_LE(last, max);
      EXPECT_LT(max, 5000) << "a frame of a period of tens of ms";
      total += Sent(k);
    }
    EXPECT_EQ(View().TraceModel().rowCount(), static_cast<int>(total));
    const QStringList times = TraceColumn(TBusTraceModel::kTime);
    for (int i = 1; i < times.size(); ++i)
      ASSERT_LE(Number(times[i - 1]), Number(times[i])) << "frame " << i << " of the trace before the one above it";
    EXPECT_NE(View().Status->text().indexOf(QStringLiteral("Tx %1,").arg(total)), -1)
        << View().Status->text().toStdString();
  }
};

TEST_F(BusViewRun, AnOstrikRunShowsItsOwnFramesAndSaysTheKindCannotReceive) {
  OpenOn(0);
  EXPECT_NE(View().Banner->text().indexOf("No run yet"), -1) << View().Banner->text().toStdString();
  RunAWhile();
  ASSERT_TRUE(WaitUntil([&] { return receive_.Ability.load() == TReceiveAbility::SentOnly; }));
  ASSERT_TRUE(WaitUntil([&] { return View().Banner->isVisible(); }));
  EXPECT_TRUE(View().Banner->text().startsWith("Ostrik adapters cannot receive")) << View().Banner->text().toStdString();
  // The view follows the run while it goes on.
  ASSERT_TRUE(WaitUntil([&] { return RowOf("100", "Tx").isValid() && Cell(RowOf("100", "Tx"), TBusTableModel::kCount).toInt() >= 3; }));
  Stop();
  ExpectTheRunsOwnFrames();
  EXPECT_EQ(View().Table().Size(), 3u) << "its own frames only";
}

TEST_F(BusViewRun, AnSlcanRunShowsItsOwnFramesAsTheAdapterConfirmedThem) {
  OpenOn(2);
  RunAWhile();
  Stop();
  ExpectTheRunsOwnFrames();
  // A second run starts the view afresh.
  RunAWhile();
  Stop();
  ExpectTheRunsOwnFrames();
}

TEST_F(BusViewRun, TheReceiveSwitchReachesTheRecordAndIsKept) {
  OpenOn(0);
  TForm1& f = Form();
  ASSERT_TRUE(f.Receive1->isChecked()) << "on by default";
  EXPECT_TRUE(View().Tools->actions().contains(f.Receive1)) << "also on the view's tool bar";
  f.Receive1->trigger();
  ASSERT_FALSE(f.Receive1->isChecked());
  RunAWhile();
  EXPECT_FALSE(receive_.Wanted.load());
  ASSERT_TRUE(WaitUntil([&] { return receive_.Ability.load() == TReceiveAbility::Off; }));
  ASSERT_TRUE(WaitUntil([&] { return View().Banner->text().startsWith("Receiving is off"); }))
      << View().Banner->text().toStdString();
  EXPECT_FALSE(f.Receive1->isEnabled()) << "taken at Start, as the other run choices";
  Stop();
  EXPECT_TRUE(f.Receive1->isEnabled());
  EXPECT_EQ(View().Table().Size(), 0u) << "a run that does not receive puts nothing in the record";
  EXPECT_EQ(receive_.Ring.Written(), 0u);

  // Kept in the settings file as its tenth line, and read back.
  CloseForm();
  const std::vector<std::string> lines = [&] {
    std::vector<std::string> read;
    std::string error;
    EXPECT_TRUE(ReadLines(SettingsPath().string(), read, error, kSettingsLimits, TLineBreaks::LfOrCrLf)) << error;
    return read;
  }();
  ASSERT_EQ(lines.size(), 10u);
  EXPECT_EQ(lines[9], "0");
  OpenView();
  EXPECT_FALSE(Form().Receive1->isChecked());
  Form().Receive1->trigger();
  RunAWhile();
  EXPECT_TRUE(receive_.Wanted.load());
  ASSERT_TRUE(WaitUntil([&] { return receive_.Ability.load() == TReceiveAbility::SentOnly; }));
  Stop();
  EXPECT_EQ(Cell(RowOf("100", "Tx"), TBusTableModel::kCount).toULongLong(), Sent(0));
}

}  // namespace
