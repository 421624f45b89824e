// How the next run logs, times and hears its frames: the form of the CAN
// log, precise timing and receiving, items of the grid's menu kept in the
// settings file.

#include <QAction>
#include <QActionGroup>
#include <QCheckBox>
#include <QMenu>

#include "form1.h"

namespace {

const char* FormatItemText(TLogFormat format) {
  switch (format) {
    case TLogFormat::Candump: return "candump (.log of its own, can-utils)";
    case TLogFormat::Asc: return "ASC (.asc of its own, Vector)";
    case TLogFormat::Blf: return "BLF (.blf of its own, Vector, binary)";
    case TLogFormat::Pellarin: break;
  }
  return "Pellarin (lines in the log)";
}

}  // namespace

void TForm1::CreateRunActions() {
  PopupMenu1->addSeparator();
  CanLogFormatMenu1 = PopupMenu1->addMenu(QStringLiteral("CAN log format"));
  CanLogFormat1 = new QActionGroup(this);
  CanLogFormat1->setExclusive(true);
  for (const TLogFormat format : kLogFormats) {
    QAction* item = CanLogFormatMenu1->addAction(QString::fromUtf8(FormatItemText(format)));
    item->setCheckable(true);
    item->setData(static_cast<int>(format));
    CanLogFormat1->addAction(item);
  }
  CanLogFormat1->actions().front()->setChecked(true);
  connect(CanLogFormat1, &QActionGroup::triggered, this, [this] { ShowCanLogFormat(); });
  PreciseTiming1 = PopupMenu1->addAction(QStringLiteral("Precise timing (spins a core)"));
  PreciseTiming1->setCheckable(true);
  PreciseTiming1->setToolTip(QStringLiteral(
      "The worker spins between frames for the whole run instead of sleeping until the next one is due: "
      "periods kept more tightly, for a whole core's worth of CPU"));
  Receive1 = PopupMenu1->addAction(QStringLiteral("Receive the bus"));
  Receive1->setCheckable(true);
  Receive1->setChecked(true);
  Receive1->setToolTip(QStringLiteral(
      "The next run hears the bus: other nodes' frames and its own in the bus view (F5). Off: the run only sends"));
  // CLOG's own right click chooses its format.
  CheckBox2->setContextMenuPolicy(Qt::CustomContextMenu);
  connect(CheckBox2, &QWidget::customContextMenuRequested, this,
          [this](const QPoint& at) { CanLogFormatMenu1->popup(CheckBox2->mapToGlobal(at)); });
  ShowCanLogFormat();
}

TLogFormat TForm1::CanLogFormat() const {
  const QAction* checked = CanLogFormat1->checkedAction();
  return checked ? static_cast<TLogFormat>(checked->data().toInt()) : TLogFormat::Pellarin;
}

void TForm1::SetCanLogFormat(TLogFormat format) {
  for (QAction* item : CanLogFormat1->actions())
    if (static_cast<TLogFormat>(item->data().toInt()) == format) item->setChecked(true);
  ShowCanLogFormat();
}

void TForm1::ShowCanLogFormat() {
  const QString format = QString::fromUtf8(FormatItemText(CanLogFormat()));
  CheckBox2->setToolTip(QStringLiteral("Log every CAN frame sent, as ") + format +
                        QStringLiteral(". Right-click to choose the format."));
}
