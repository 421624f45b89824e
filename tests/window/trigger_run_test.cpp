// A trigger set in the frame dialog during a run on the virtual slcan
// adapter, whose other node sends the trigger: the frame answers each one
// heard from then on, the grid counts the answers, and the bus view's
// trace shows every answer after the trigger it answers.

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include "bus_view_fixture.h"
#include "frame_dialog.h"

namespace {

class TriggerRun : public TBusViewFixture {};

TEST_F(TriggerRun, ATriggerSetInTheDialogAnswersDuringTheRun) {
  WriteTemplate(0, TemplateText({"Answers", "500000", "4", "2", "238", "393", "10", "10", "1 0064 00000100 11 22",
                                 "0 0000 000007E8 06 41"}));
  WriteSettings("Virtual adapter --bus-frame 7DF#0201/25 --bus-frame 7DF#0202/40\r\n2\r\n0\r\n0\r\n0\r\n");
  OpenView();
  ASSERT_TRUE(WorkerAlive());
  TForm1& f = Form();
  QTest::mouseClick(f.Button1, Qt::LeftButton);
  ASSERT_TRUE(WaitUntil([&] { return f.Label1->text() == "Exchange"; })) << f.Label2->text().toStdString();
  bool seen = false;
  WhenModal<TFrameDialog>(&f, [&](TFrameDialog& d) {
    seen = true;
    d.SentBox->setCurrentIndex(1);
    d.TriggerEdit->setText("7DF");
    d.PatternEdit->setText("02 01");
    d.EnabledBox->setChecked(true);
    d.accept();
  });
  f.StringGrid1->SelectRow(1);
  f.EditFrame1->trigger();
  ASSERT_TRUE(seen);
  ASSERT_TRUE(WaitUntil([&] { return block_.Messages[1].SentCount.load() >= 8; }));
  QTest::mouseClick(f.Button2, Qt::LeftButton);
  ASSERT_TRUE(WaitUntil([&] { return f.Label1->text() == "Idle" && f.TableWritable(); }));
  Tick();
  const QStringList ids = TraceColumn(TBusTraceModel::kId);
  const QStringList directions = TraceColumn(TBusTraceModel::kDirection);
  const QStringList data = TraceColumn(TBusTraceModel::kData);
  int answers = 0;
  bool owed = false;  // a trigger heard and not answered yet
  for (int i = 0; i < ids.size(); ++i) {
    if (ids[i] == "7DF" && directions[i] == "Rx" && QString(data[i]).remove(QLatin1Char(0x20)) == "0201") owed = true;
    if (ids[i] != "7E8") continue;
    EXPECT_EQ(directions[i], "Tx");
    EXPECT_TRUE(owed) << "an answer in row " << i << " of the trace with no trigger before it";
    owed = false;
    ++answers;
  }
  EXPECT_EQ(answers, static_cast<int>(block_.Messages[1].SentCount.load()));
  EXPECT_TRUE(boxes_.Texts().empty());
}

}  // namespace
