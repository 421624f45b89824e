#pragma once
// A grid of equal-height rows and fixed columns whose cells the owner paints
// one by one, with a vertical scroll bar that moves by whole rows.  It holds
// no cell contents: every cell is drawn through OnDrawCell.

#include <QAbstractScrollArea>
#include <QRect>
#include <functional>
#include <vector>

class QPainter;

class TStringGrid : public QAbstractScrollArea {
 public:
  // rect is the cell's rectangle in the grid's client coordinates.
  using TDrawCell = std::function<void(QPainter& canvas, int col, int row, const QRect& rect)>;

  explicit TStringGrid(QWidget* parent = nullptr);

  int ColCount() const { return static_cast<int>(colWidths_.size()); }
  void SetColCount(int count);
  int ColWidth(int col) const;
  void SetColWidth(int col, int width);
  int RowCount() const { return rowCount_; }
  void SetRowCount(int count);  // at least 1
  int DefaultRowHeight() const { return rowHeight_; }
  void SetDefaultRowHeight(int height);
  int GridLineWidth() const { return 1; }

  // The first row in view, and how many rows have at least a pixel in view.
  int TopRow() const;
  void SetTopRow(int row);
  int VisibleRowCount() const;
  bool RowInView(int row) const;

  // The cell's rectangle in client (viewport) coordinates; empty for a cell
  // out of view.
  QRect CellRect(int col, int row) const;

  // Repaints every cell in view at once.
  void Repaint();

  TDrawCell OnDrawCell;
  // Called whenever other rows come into view (scrolling, resizing).
  std::function<void()> OnTopLeftChanged;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void scrollContentsBy(int dx, int dy) override;

 private:
  int ColLeft(int col) const;
  int WholeRowsInView() const;
  void UpdateScrollRange();
  void ViewChanged();

  std::vector<int> colWidths_;
  int rowCount_ = 1;
  int rowHeight_ = 24;
};
