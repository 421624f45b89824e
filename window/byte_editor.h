#pragma once
// The editor that lies over one data byte cell of the message grid while
// the operator types its two hexadecimal digits.  The grid has no item
// model, so the editor is a child of the grid's client area placed over
// its cell, and follows the cell whenever the view moves.  It only reads
// keys; what they do to the frame is the window's.

#include <QLineEdit>
#include <functional>
#include <optional>

class TStringGrid;

// How an edit ends: Enter, Tab and Shift+Tab (apply, then go on to the next
// or previous byte), Escape, Delete on the frame's last byte, or the focus
// gone elsewhere.
enum class TByteEditEnd { Apply, ApplyAndNext, ApplyAndPrevious, Cancel, RemoveByte, FocusLost };

class TByteEditor : public QLineEdit {
 public:

  explicit TByteEditor(TStringGrid* grid);

  // Shows the editor over the cell with text, all of it selected unless
  // typed (then the cursor follows it), and gives it the focus.  lastByte:
  // the cell holds the frame's last byte, which Delete removes.
  void Open(int col, int row, const QString& text, bool typed, bool lastByte);
  // Hides it; the grid gets the focus back if the editor had it.
  void Close();
  bool IsOpen() const { return col_ >= 0; }
  int Col() const { return col_; }
  int Row() const { return row_; }

  // Over its cell again, wherever the view has moved; a cell out of view
  // takes the editor with it out of sight.
  void FollowCell();

  // The byte typed, once there are two digits.
  std::optional<uint8_t> Value() const;

  std::function<void(TByteEditEnd end)> OnEnd;

 protected:
  bool event(QEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;

 private:
  void End(TByteEditEnd end);

  TStringGrid* grid_;
  int col_ = -1;
  int row_ = -1;
  bool lastByte_ = false;
};
