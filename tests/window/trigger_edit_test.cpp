// A frame's trigger in the window: set in the frame dialog (how it is
// sent, the trigger, its pattern and delay, what it follows), refused
// there with why when it cannot work, marked in the grid and its tooltip,
// kept in the template's line with the ON mark; a template whose trigger
// cannot work refused when it loads, and a port that cannot hear refused
// at Start.

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QGuiApplication>
#include <QHelpEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QToolTip>

#include "form_fixture.h"
#include "frame_dialog.h"
#include "grid_text.h"

namespace {

class TriggerEdit : public TFormFixture {
 protected:
  TForm1& OpenWith(const std::vector<std::string>& frames, const std::string& settings = "COM1\r\n0\r\n0\r\n0\r\n0\r\n") {
    std::vector<std::string> lines = {"Answers", "500000", "4", "2", "257", "393", "10", "10"};
    lines.insert(lines.end(), frames.begin(), frames.end());
    WriteTemplate(0, TemplateText(lines));
    WriteSettings(settings);
    OpenForm();
    ShowForm();
    ActivateForm();
    return Form();
  }
  void EditRow(int row, const std::function<void(TFrameDialog&)>& act) {
    bool seen = false;
    WhenModal<TFrameDialog>(&Form(), [&](TFrameDialog& d) {
      seen = true;
      act(d);
    });
    Form().StringGrid1->SelectRow(row);
    Form().EditFrame1->trigger();
    EXPECT_TRUE(seen);
  }
  std::string Tooltip(int col, int row) {
    QWidget* view = Form().StringGrid1->viewport();
    const QPoint at = Form().StringGrid1->CellRect(col, row).center();
    QHelpEvent hint(QEvent::ToolTip, at, view->mapToGlobal(at));
    QApplication::sendEvent(view, &hint);
    const std::string text = QToolTip::text().toStdString();
    QToolTip::hideText();
    return text;
  }
};

TEST_F(TriggerEdit, ATriggerSetInTheDialogArmsTheFrameAndGoesIntoItsLine) {
  TForm1& f = OpenWith({"1 0064 00000100 11 22 33", "1 0000 000007E8 06 41 00"});
  EXPECT_EQ(GridCellText(block_.Messages[1], 1, false), "11");
  EditRow(1, [](TFrameDialog& d) {
    EXPECT_EQ(d.SentBox->currentIndex(), 0);
    EXPECT_FALSE(d.TriggerEdit->isEnabled());
    d.SentBox->setCurrentIndex(1);
    EXPECT_TRUE(d.TriggerEdit->isEnabled() && d.PatternEdit->isEnabled() && d.DelayEdit->isEnabled());
    EXPECT_FALSE(d.SilenceEdit->isEnabled());
    d.TriggerEdit->setText("7DF");
    d.PatternEdit->setText("02 01 **");
    d.DelayEdit->setValue(5);
    d.FollowsEdit->setText("7DF:2@2");
    d.accept();
  });
  const TTriggerSettings armed = TriggerSettingsOf(triggers_, 1);
  EXPECT_EQ(armed.Trigger.Kind, TTriggerKind::Frame);
  EXPECT_EQ(armed.Trigger.Id.Id, 0x7DFu);
  EXPECT_EQ(armed.Trigger.DelayMs, 5);
  EXPECT_EQ(armed.FollowCount, 1);
  EXPECT_EQ(TriggerSettingsOf(triggers_, 0).Trigger.Kind, TTriggerKind::None);
  HandleEventsFor(std::chrono::milliseconds(150));
  EXPECT_NE(Tooltip(5, 1).find("Sent on a frame heard: on=7DF#0201** after 5 ms; the count counts its answers\n"
                               "Follows the last frame heard: 7DF:2@2"),
            std::string::npos);
  f.SaveTemplate1->trigger();
  const std::string saved = ReadBytes(TemplatePath(0));
  EXPECT_NE(saved.find("\r\n1 0000 ON 000007E8 06 41 00  on=7DF#0201** delay=5 follow=7DF:2@2\r\n"), std::string::npos)
      << saved;
  // Shown again as it was set; back to its period, the line loses its mark.
  EditRow(1, [](TFrameDialog& d) {
    EXPECT_EQ(d.SentBox->currentIndex(), 1);
    EXPECT_EQ(d.TriggerEdit->text(), "7DF");
    EXPECT_EQ(d.PatternEdit->text(), "02 01 **");
    EXPECT_EQ(d.DelayEdit->value(), 5);
    d.SentBox->setCurrentIndex(0);
    d.FollowsEdit->clear();
    d.accept();
  });
  EXPECT_EQ(TriggerSettingsOf(triggers_, 1).Trigger.Kind, TTriggerKind::None);
  f.SaveTemplate1->trigger();
  EXPECT_NE(ReadBytes(TemplatePath(0)).find("\r\n1 0000 000007E8 06 41 00\r\n"), std::string::npos);
  EXPECT_TRUE(boxes_.Texts().empty());
}

TEST_F(TriggerEdit, TheDialogRefusesATriggerThatCannotWorkAndStaysOpen) {
  struct TCase {
    const char* Trigger;
    const char* Pattern;
    const char* Follows;
    const char* Message;
  };
  const TCase cases[] = {
      {"100/0", "", "", "\"on=100/0\" matches every frame of the bus (its mask lets any identifier through and it has no "
                        "data bytes to match): it would answer a flood; give it a mask or a data pattern."},
      {"7E8", "06", "", "\"on=7E8#06\" matches the frame's own identifier and data: its answer, echoed back by another "
                        "node, would answer itself."},
      {"7DF", "", "200:0-5", "\"follow=200:0-5\" puts bytes 0 to 5 into a frame of 3 data bytes."},
      {"Engine.Speed>1", "", "", "\"on=Engine.Speed>1\" names a signal or message, which needs the frame bound to a "
                                 "database (message=NAME database=FILE)."},
  };
  OpenWith({"1 0000 000007E8 06 41 00"});
  EditRow(0, [&](TFrameDialog& d) {
    d.SentBox->setCurrentIndex(1);
    for (const TCase& c : cases) {
      d.TriggerEdit->setText(c.Trigger);
      d.PatternEdit->setText(c.Pattern);
      d.FollowsEdit->setText(c.Follows);
      d.accept();
      EXPECT_TRUE(d.isVisible()) << c.Message;
      EXPECT_EQ(d.MessageLabel->text().toStdString(), c.Message);
    }
    d.reject();
  });
  EXPECT_EQ(TriggerSettingsOf(triggers_, 0).Trigger.Kind, TTriggerKind::None);
}

TEST_F(TriggerEdit, ATemplateWhoseTriggerCannotWorkIsRefusedWhenLoaded) {
  OpenWith({"1 0064 00000100 11", "1 0000 ON 000007E8 06  on=7E8#06"});
  EXPECT_EQ(block_.MessageCount, 0);
  ASSERT_EQ(boxes_.Texts().size(), 1u);
  EXPECT_EQ(boxes_.Texts()[0].toStdString(),
            "Template 0.ini, line 9: \"on=7E8#06\" matches the frame's own identifier and data: its answer, echoed back "
            "by another node, would answer itself; no frames were loaded.");
}

TEST_F(TriggerEdit, PastedFramesBringTheirTriggersOrAreRefused) {
  TForm1& f = OpenWith({"1 0064 00000100 11"});
  QGuiApplication::clipboard()->setText("1 0000 ON 000007E8 06  on=7DF delay=3\n");
  f.StringGrid1->SelectRow(0);
  f.Paste1->trigger();
  ASSERT_EQ(block_.MessageCount, 2);
  EXPECT_EQ(TriggerSettingsOf(triggers_, 1).Trigger.DelayMs, 3);
  QGuiApplication::clipboard()->setText("1 0000 ON 000007E8 06  on=7E8#06\n");
  f.Paste1->trigger();
  EXPECT_EQ(block_.MessageCount, 2);
  ASSERT_EQ(boxes_.Texts().size(), 1u);
  EXPECT_EQ(boxes_.Texts()[0].toStdString(),
            "Frame 1 of 1: \"on=7E8#06\" matches the frame's own identifier and data: its answer, echoed back by "
            "another node, would answer itself; nothing was added.");
}

TEST_F(TriggerEdit, StartRefusesAPortThatCannotHearAnEnabledTriggeredFrame) {
  TForm1& f = OpenWith({"1 0064 00000100 11", "1 0000 ON 000007E8 06  on=7DF"}, "Virtual adapter\r\n0\r\n0\r\n0\r\n0\r\n");
  ASSERT_TRUE(WorkerAlive());
  f.Button1->click();
  ASSERT_EQ(boxes_.Texts().size(), 1u);
  EXPECT_EQ(boxes_.Texts()[0].toStdString(),
            "The frame in row 2, identifier 7E8h, answers or follows what is heard on the bus, but an Ostrik adapter "
            "hears nothing of the bus: triggers, absences and frames that follow others need an slcan adapter or a "
            "SocketCAN interface (such as can0); choose such a port, or untick the frame.");
  EXPECT_EQ(block_.Command.load() & cmdRun, 0);
  // Switched off, it does not stand in the way.
  f.RowBoxes()[1]->setChecked(false);
  f.Button1->click();
  EXPECT_TRUE(WaitUntil([&] { return (block_.Command.load() & cmdRun) != 0; }));
  f.Button2->click();
}

}  // namespace
