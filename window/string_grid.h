#pragma once
// A grid of equal-height rows and fixed columns whose cells the owner paints
// one by one, with a vertical scroll bar that moves by whole rows.  It holds
// no cell contents: every cell is drawn through OnDrawCell.  It keeps a
// current cell and a selection of whole rows (a range), moved by the mouse
// and the arrow keys; what a double-click, a typed character, a context menu
// or a tooltip means is the owner's (the On... events).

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
  // The same wherever the row is, in view or not (above or below the view).
  QRect CellPlace(int col, int row) const;
  // The cell under a point of the client area; false when there is none.
  bool CellAt(const QPoint& pos, int& col, int& row) const;

  // The current cell; Row() is -1 while no row is selected.
  int Row() const { return row_; }
  int Col() const { return col_; }
  void SetCol(int col);
  // The first column the current cell may move to (column 0 may hold
  // something of the owner's over it).
  void SetFirstCol(int col);
  // Makes row current and selects it alone, or (extend) the rows from the
  // selection's anchor to it; the row is scrolled into view.  -1: none.
  void SelectRow(int row, bool extend = false);
  // The selected rows, first to last; both -1 when none.
  int SelectionFirst() const;
  int SelectionLast() const;
  bool RowSelected(int row) const;

  // Repaints every cell in view at once.
  void Repaint();

  TDrawCell OnDrawCell;
  // Called whenever other rows come into view (scrolling, resizing).
  std::function<void()> OnTopLeftChanged;
  std::function<void()> OnSelectionChanged;
  std::function<void(int col, int row)> OnDblClickCell;
  // Printable text typed while the grid has the focus and a row is current.
  std::function<void(const QString& text)> OnKeyText;
  // The context menu, asked for at a point of the screen.
  std::function<void(const QPoint& globalPos)> OnContextPopup;
  // The tooltip of a cell; "" for none.
  std::function<QString(int col, int row)> OnCellHint;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void scrollContentsBy(int dx, int dy) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void contextMenuEvent(QContextMenuEvent* event) override;
  bool viewportEvent(QEvent* event) override;
  void focusInEvent(QFocusEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;

 private:
  int ColLeft(int col) const;
  int WholeRowsInView() const;
  void UpdateScrollRange();
  void ViewChanged();
  void MoveRow(int row, bool extend);
  void ScrollToRow(int row);

  std::vector<int> colWidths_;
  int rowCount_ = 1;
  int rowHeight_ = 24;
  int row_ = -1;     // current row, -1: no selection
  int anchor_ = -1;  // the other end of the selected range
  int col_ = 0;
  int firstCol_ = 0;
};
