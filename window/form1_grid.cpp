// The message grid as the window paints it, its row check boxes, and the
// resize rule that sizes the window in whole grid rows.

#include <QCheckBox>
#include <QGuiApplication>
#include <QPainter>
#include <QScreen>
#include <algorithm>

#include "form1.h"
#include "grid_text.h"
#include "string_grid.h"

namespace {

const QColor kFrameColor(0xC0, 0xC0, 0xC0);
const QColor kSelectedColor(0xCC, 0xE4, 0xF7);  // light enough for the black text

}  // namespace

void TForm1::SetUpGrid() {
  StringGrid1->SetColCount(kGridColumns);
  for (int col = 0; col < kGridColumns; ++col) StringGrid1->SetColWidth(col, kGridColWidths[col]);
  StringGrid1->SetDefaultRowHeight(kGridRowHeight);
  StringGrid1->SetFirstCol(1);  // column 0 lies under the row's check box
  StringGrid1->SetCol(kFirstByteColumn);
  StringGrid1->Repaint();
}

void TForm1::StringGrid1DrawCell(QPainter& canvas, int col, int row, const QRect& rect) {
  if (col == 0) {
    PlaceRowBox(row);
    return;
  }
  const bool tableEmpty = block_.MessageCount == 0;
  const TMessageSlot& slot = block_.Messages[std::clamp(row, 0, 255)];
  const QString text = QString::fromStdString(GridCellText(slot, col, tableEmpty, GridMarksOf(row)));
  canvas.fillRect(rect, StringGrid1->RowSelected(row) ? kSelectedColor : QColor(Qt::white));
  canvas.setFont(StringGrid1->font());  // Tahoma (or its stand-in), bold
  canvas.setPen(Qt::black);
  const Qt::Alignment align = col == kCountColumn ? Qt::AlignRight : Qt::AlignHCenter;
  canvas.drawText(rect.adjusted(2, 0, -2, 0), int(align | Qt::AlignVCenter | Qt::TextSingleLine), text);
  // The frame lies on the grid lines around the cell.
  canvas.setPen(kFrameColor);
  canvas.setBrush(Qt::NoBrush);
  canvas.drawRect(rect.adjusted(-1, -1, 0, 0));
}

void TForm1::PlaceRowBox(int row) {
  if (row < 0 || row >= static_cast<int>(rowBoxes_.size())) return;
  QCheckBox* box = rowBoxes_[static_cast<std::size_t>(row)];
  // The box, not the slot, holds the operator's choice.
  SetSlotEnabled(block_, row, box->isChecked());
  const QRect cell = StringGrid1->CellRect(0, row);
  const QRect place(StringGrid1->x() + cell.left() + 5, StringGrid1->y() + cell.top() + 5, cell.width() - 5,
                    cell.height() - 5);
  // A row only partly in view keeps its box hidden rather than let it lie
  // over the grid's edge.
  const QWidget* view = StringGrid1->viewport();
  if (!QRect(view->mapTo(this, QPoint(0, 0)), view->size()).contains(place)) {
    box->hide();
    return;
  }
  box->setGeometry(place);
  box->raise();
  box->show();
}

void TForm1::HideRowBoxesOutOfView() {
  // A box of a row scrolled away would lie over another row's cell; it comes
  // back, placed, when its row is painted again.
  for (std::size_t row = 0; row < rowBoxes_.size(); ++row)
    if (!StringGrid1->RowInView(static_cast<int>(row))) rowBoxes_[row]->hide();
}

void TForm1::DiscardRowBoxes() {
  for (QCheckBox* box : rowBoxes_) {
    box->hide();
    delete box;
  }
  rowBoxes_.clear();
}

void TForm1::RebuildRowBoxes() {
  DiscardRowBoxes();
  StringGrid1->SetRowCount(block_.MessageCount);
  CreateRowBoxes();
  StringGrid1->Repaint();
}

void TForm1::SyncRowBoxes() {
  // Also the boxes of rows out of view, which no painting has copied yet.
  for (std::size_t k = 0; k < rowBoxes_.size() && k < static_cast<std::size_t>(block_.MessageCount); ++k)
    SetSlotEnabled(block_, static_cast<int>(k), rowBoxes_[k]->isChecked());
}

void TForm1::CreateRowBoxes() {
  for (int k = 0; k < block_.MessageCount; ++k) {
    auto* box = new QCheckBox(this);
    box->hide();
    box->setGeometry(0, 0, 0, 0);
    box->setAutoFillBackground(true);
    box->setBackgroundRole(QPalette::Base);
    box->setChecked(block_.Messages[k].Enabled.load(std::memory_order_relaxed) != 0);
    rowBoxes_.push_back(box);
  }
}

void TForm1::FormCanResize(int& newWidth, int& newHeight) {
  const QSize frame = frameGeometry().size() - size();
  const TResizeResult result = ResizeToRows(frame.width(), frame.height(), newHeight);
  newWidth = result.Width;
  newHeight = result.Height;
  StringGrid1->resize(StringGrid1->width(), result.GridHeight);
}

void TForm1::SetClientSize(int width, int height) {
  const QSize frame = frameGeometry().size() - size();
  int outerWidth = width + frame.width();
  int outerHeight = height + frame.height();
  // As the system would, keep a window no higher than the screen.
  if (const QScreen* screen = QGuiApplication::primaryScreen())
    outerHeight = std::min(outerHeight, screen->availableGeometry().height());
  FormCanResize(outerWidth, outerHeight);
  resize(outerWidth - frame.width(), outerHeight - frame.height());
}
