#include "string_grid.h"

#include <QPaintEvent>
#include <QPainter>
#include <QScrollBar>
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
  const int top = (row - TopRow()) * (rowHeight_ + GridLineWidth());
  return QRect(ColLeft(col), top, ColWidth(col), rowHeight_);
}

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
    }
  }
}

void TStringGrid::resizeEvent(QResizeEvent* event) {
  QAbstractScrollArea::resizeEvent(event);
  UpdateScrollRange();
  ViewChanged();
}

void TStringGrid::scrollContentsBy(int, int) { ViewChanged(); }
