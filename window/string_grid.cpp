#include "string_grid.h"

#include <QContextMenuEvent>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QScrollBar>
#include <QToolTip>
#include <algorithm>

namespace {

const QColor kGridLineColor(0xC0, 0xC0, 0xC0);

}  // namespace

TStringGrid::TStringGrid(QWidget* parent) : QAbstractScrollArea(parent), colWidths_(5, 64) {
  setFrameStyle(QFrame::Panel | QFrame::Sunken);
  setLineWidth(2);
  setFocusPolicy(Qt::StrongFocus);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  viewport()->setAutoFillBackground(false);
  viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
  verticalScrollBar()->setSingleStep(1);
  UpdateScrollRange();
}

void TStringGrid::SetColCount(int count) {
  colWidths_.resize(static_cast<std::size_t>(std::max(count, 0)), 64);
  viewport()->update();
}

int TStringGrid::ColWidth(int col) const {
  return col >= 0 && col < ColCount() ? colWidths_[static_cast<std::size_t>(col)] : 0;
}

void TStringGrid::SetColWidth(int col, int width) {
  if (col < 0 || col >= ColCount()) return;
  colWidths_[static_cast<std::size_t>(col)] = std::max(width, 0);
  viewport()->update();
}

void TStringGrid::SetRowCount(int count) {
  rowCount_ = std::max(count, 1);
  row_ = std::min(row_, rowCount_ - 1);
  anchor_ = std::min(anchor_, rowCount_ - 1);
  UpdateScrollRange();
  viewport()->update();
}

void TStringGrid::SetDefaultRowHeight(int height) {
  rowHeight_ = std::max(height, 1);
  UpdateScrollRange();
  viewport()->update();
}

int TStringGrid::TopRow() const { return verticalScrollBar()->value(); }

void TStringGrid::SetTopRow(int row) { verticalScrollBar()->setValue(row); }

int TStringGrid::VisibleRowCount() const {
  const int step = rowHeight_ + GridLineWidth();
  const int inView = (viewport()->height() + step - 1) / step;
  return std::clamp(inView, 0, rowCount_ - TopRow());
}

bool TStringGrid::RowInView(int row) const { return row >= TopRow() && row < TopRow() + VisibleRowCount(); }

int TStringGrid::ColLeft(int col) const {
  int left = 0;
  for (int c = 0; c < col; ++c) left += ColWidth(c) + GridLineWidth();
  return left;
}

QRect TStringGrid::CellRect(int col, int row) const {
  if (col < 0 || col >= ColCount() || !RowInView(row)) return {};
  return CellPlace(col, row);
}

QRect TStringGrid::CellPlace(int col, int row) const {
  const int top = (row - TopRow()) * (rowHeight_ + GridLineWidth());
  return QRect(ColLeft(col), top, ColWidth(col), rowHeight_);
}

bool TStringGrid::CellAt(const QPoint& pos, int& col, int& row) const {
  if (pos.x() < 0 || pos.y() < 0) return false;
  const int r = TopRow() + pos.y() / (rowHeight_ + GridLineWidth());
  if (r >= rowCount_) return false;
  for (int c = 0; c < ColCount(); ++c) {
    if (pos.x() < ColLeft(c + 1)) {
      col = c;
      row = r;
      return true;
    }
  }
  return false;
}

void TStringGrid::SetCol(int col) {
  const int wanted = std::clamp(col, firstCol_, std::max(ColCount() - 1, firstCol_));
  if (wanted == col_) return;
  col_ = wanted;
  viewport()->update();
}

void TStringGrid::SetFirstCol(int col) {
  firstCol_ = std::max(col, 0);
  SetCol(col_);
}

void TStringGrid::SelectRow(int row, bool extend) {
  row_ = std::clamp(row, -1, rowCount_ - 1);
  if (!extend || anchor_ < 0 || row_ < 0) anchor_ = row_;
  ScrollToRow(row_);
  viewport()->update();
  if (OnSelectionChanged) OnSelectionChanged();
}

int TStringGrid::SelectionFirst() const { return std::min(row_, anchor_); }

int TStringGrid::SelectionLast() const { return row_ < 0 ? -1 : std::max(row_, anchor_); }

bool TStringGrid::RowSelected(int row) const {
  return row_ >= 0 && row >= SelectionFirst() && row <= SelectionLast();
}

void TStringGrid::ScrollToRow(int row) {
  if (row < 0) return;
  if (row < TopRow())
    SetTopRow(row);
  else if (row >= TopRow() + WholeRowsInView())
    SetTopRow(row - WholeRowsInView() + 1);
}

void TStringGrid::MoveRow(int row, bool extend) { SelectRow(std::clamp(row, 0, rowCount_ - 1), extend); }

void TStringGrid::Repaint() { viewport()->repaint(); }

int TStringGrid::WholeRowsInView() const {
  return std::max(viewport()->height() / (rowHeight_ + GridLineWidth()), 1);
}

void TStringGrid::UpdateScrollRange() {
  const int page = WholeRowsInView();
  QScrollBar* bar = verticalScrollBar();
  bar->setPageStep(page);
  bar->setRange(0, std::max(rowCount_ - page, 0));
}

void TStringGrid::ViewChanged() {
  viewport()->update();
  if (OnTopLeftChanged) OnTopLeftChanged();
}

void TStringGrid::paintEvent(QPaintEvent* event) {
  QPainter canvas(viewport());
  canvas.fillRect(event->rect(), palette().color(QPalette::Base));
  const int lastRow = TopRow() + VisibleRowCount();
  for (int row = TopRow(); row < lastRow; ++row) {
    for (int col = 0; col < ColCount(); ++col) {
      const QRect cell = CellRect(col, row);
      if (!cell.adjusted(-1, -1, 1, 1).intersects(event->rect())) continue;
      // The grid lines on the cell's right and bottom; the painter may draw over them.
      canvas.setPen(kGridLineColor);
      canvas.drawLine(cell.right() + 1, cell.top(), cell.right() + 1, cell.bottom() + 1);
      canvas.drawLine(cell.left(), cell.bottom() + 1, cell.right() + 1, cell.bottom() + 1);
      if (OnDrawCell) OnDrawCell(canvas, col, row, cell);
      if (hasFocus() && row == row_ && col == col_) {
        // Where F2 or typing edits, while the keyboard is here.
        canvas.setPen(QPen(Qt::black, 1, Qt::DotLine));
        canvas.setBrush(Qt::NoBrush);
        canvas.drawRect(cell.adjusted(1, 1, -2, -2));
      }
    }
  }
}

void TStringGrid::resizeEvent(QResizeEvent* event) {
  QAbstractScrollArea::resizeEvent(event);
  UpdateScrollRange();
  ViewChanged();
}

void TStringGrid::scrollContentsBy(int, int) { ViewChanged(); }

void TStringGrid::mousePressEvent(QMouseEvent* event) {
  setFocus(Qt::MouseFocusReason);
  int col = 0;
  int row = 0;
  if (!CellAt(event->position().toPoint(), col, row)) return;
  // A right click inside the selection keeps it for the context menu.
  if (event->button() != Qt::RightButton || !RowSelected(row))
    SelectRow(row, event->button() == Qt::LeftButton && event->modifiers().testFlag(Qt::ShiftModifier));
  SetCol(col);
}

void TStringGrid::mouseDoubleClickEvent(QMouseEvent* event) {
  int col = 0;
  int row = 0;
  if (event->button() != Qt::LeftButton || !CellAt(event->position().toPoint(), col, row)) return;
  // The cell double-clicked is the current one, whatever came before.
  if (row != row_ || SelectionFirst() != SelectionLast()) SelectRow(row);
  SetCol(col);
  if (OnDblClickCell) OnDblClickCell(col, row);
}

void TStringGrid::keyPressEvent(QKeyEvent* event) {
  const bool extend = event->modifiers().testFlag(Qt::ShiftModifier);
  const int start = row_ < 0 ? -1 : row_;
  switch (event->key()) {
    case Qt::Key_Up: MoveRow(start < 0 ? 0 : start - 1, extend); return;
    case Qt::Key_Down: MoveRow(start + 1, extend); return;
    case Qt::Key_PageUp: MoveRow(start - WholeRowsInView(), extend); return;
    case Qt::Key_PageDown: MoveRow(start + WholeRowsInView(), extend); return;
    case Qt::Key_Home: MoveRow(0, extend); return;
    case Qt::Key_End: MoveRow(rowCount_ - 1, extend); return;
    case Qt::Key_Left: SetCol(col_ - 1); return;
    case Qt::Key_Right: SetCol(col_ + 1); return;
    default: break;
  }
  const bool plain = (event->modifiers() & ~(Qt::ShiftModifier | Qt::KeypadModifier)) == Qt::NoModifier;
  if (plain && row_ >= 0 && !event->text().isEmpty() && event->text().at(0).isPrint() && OnKeyText) {
    OnKeyText(event->text());
    return;
  }
  QAbstractScrollArea::keyPressEvent(event);
}

void TStringGrid::contextMenuEvent(QContextMenuEvent* event) {
  if (!OnContextPopup) return;
  QPoint at = event->globalPos();
  if (event->reason() != QContextMenuEvent::Mouse && row_ >= 0)
    at = viewport()->mapToGlobal(CellPlace(col_, row_).center());
  OnContextPopup(at);
}

bool TStringGrid::viewportEvent(QEvent* event) {
  if (event->type() != QEvent::ToolTip) return QAbstractScrollArea::viewportEvent(event);
  const auto* help = static_cast<QHelpEvent*>(event);
  int col = 0;
  int row = 0;
  const QString text = CellAt(help->pos(), col, row) && OnCellHint ? OnCellHint(col, row) : QString();
  if (text.isEmpty()) {
    QToolTip::hideText();
    event->ignore();
  } else {
    // Shown for as long as the mouse stays in the cell: the next cell may say more.
    QToolTip::showText(help->globalPos(), text, viewport(), CellPlace(col, row));
  }
  return true;
}

void TStringGrid::focusInEvent(QFocusEvent* event) {
  QAbstractScrollArea::focusInEvent(event);
  viewport()->update();
}

void TStringGrid::focusOutEvent(QFocusEvent* event) {
  QAbstractScrollArea::focusOutEvent(event);
  viewport()->update();
}
