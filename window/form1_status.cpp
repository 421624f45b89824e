// The status display, refreshed every 100 ms from the link block.

#include <QAction>
#include <QCheckBox>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QSpinBox>
#include <thread>

#include "drop_down_combo_box.h"
#include "form1.h"
#include "status_text.h"
#include "string_grid.h"

namespace {

void SetLabelText(QLabel* label, const QString& text) {
  if (label->text() == text) return;
  label->setText(text);
  label->adjustSize();
}

}  // namespace

void TForm1::Timer1Timer() {
  ShowState();
  ShowErrors();
  const uint16_t word = block_.Command.load(std::memory_order_acquire);
  ApplyLayout(word);
  StringGrid1->Repaint();
  ShowBusLoad((word & cmdRun) != 0);
  // Leaves the worker's transmit loop a core of its own now and then.
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
}

void TForm1::ShowState() {
  if (const std::optional<std::string> text = StatusText(block_)) SetLabelText(Label1, QString::fromLocal8Bit(*text));
}

void TForm1::ShowErrors() {
  const QString text = QString::fromLocal8Bit(ErrorText(block_));
  SetLabelText(Label2, text);
  // A long text (the command that sets a CAN interface up) runs past the
  // window's edge: its tooltip has it whole.
  const QString tip = text == QLatin1String("-/-") ? QString() : text;
  if (Label2->toolTip() != tip) Label2->setToolTip(tip);
}

void TForm1::ShowAdapterKindBox(bool running) {
  const bool canInterface = PortIsCanInterface();
  ComboBox2->setEnabled(!running && !canInterface);
  const QString tip = canInterface ? QStringLiteral("A CAN network interface: the frames go through SocketCAN, "
                                                    "and no adapter kind applies.")
                                   : QString();
  if (ComboBox2->toolTip() != tip) ComboBox2->setToolTip(tip);
}

void TForm1::ApplyLayout(uint16_t word) {
  const bool running = (word & cmdRun) != 0;
  for (QWidget* control : std::initializer_list<QWidget*>{
           Label5, Label14, Label8, Label12, Label13, Label6, Label15, Label16, ComboBox1, ComboBox3,
           ComboBox4, ComboBox5, ComboBox6, ComboBox7, SpinEdit1, CheckBox1, CheckBox2, Button1})
    control->setEnabled(!running);
  ShowAdapterKindBox(running);
  Button2->setEnabled(running);
  if (!running)
    Button3->setEnabled(false);
  else if ((word & cmdFlushLog) == 0)
    Button3->setEnabled(true);
  // LOAD rewrites the table, so it waits until the worker has let go of it.
  Button4->setEnabled(!running && TableWritable());
  // Taken at Start, like the controls above.
  CanLogFormatMenu1->setEnabled(!running);
  PreciseTiming1->setEnabled(!running);
  Receive1->setEnabled(!running);
  UpdateGridActions();
}
