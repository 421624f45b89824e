#include "byte_editor.h"

#include <QFocusEvent>
#include <QKeyEvent>
#include <QRegularExpressionValidator>

#include "string_grid.h"

TByteEditor::TByteEditor(TStringGrid* grid) : QLineEdit(grid->viewport()), grid_(grid) {
  setFrame(false);
  // A thin dark edge tells the cell being typed into from the cells around.
  setStyleSheet(QStringLiteral("QLineEdit { border: 1px solid #000080; padding: 0; background: white; }"));
  setAlignment(Qt::AlignCenter);
  setMaxLength(2);
  setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9A-Fa-f]{0,2}")), this));
  // Shown as the grid shows bytes, in upper case.
  connect(this, &QLineEdit::textEdited, this, [this](const QString& text) {
    const int cursor = cursorPosition();
    if (text != text.toUpper()) setText(text.toUpper());
    setCursorPosition(cursor);
  });
  hide();
}

void TByteEditor::Open(int col, int row, const QString& text, bool typed, bool lastByte) {
  col_ = col;
  row_ = row;
  lastByte_ = lastByte;
  setFont(grid_->font());
  setText(text.toUpper());
  if (typed)
    end(false);
  else
    selectAll();
  FollowCell();
  show();
  raise();
  setFocus(Qt::OtherFocusReason);
}

void TByteEditor::Close() {
  if (!IsOpen()) return;
  const bool hadFocus = hasFocus();
  col_ = -1;
  row_ = -1;
  hide();
  if (hadFocus) grid_->setFocus(Qt::OtherFocusReason);
}

void TByteEditor::FollowCell() {
  // Out of view the cell lies beyond the client area, which clips the
  // editor away; it keeps its focus and comes back with its row.
  if (IsOpen()) setGeometry(grid_->CellPlace(col_, row_));
}

std::optional<uint8_t> TByteEditor::Value() const {
  bool ok = false;
  const uint value = text().toUInt(&ok, 16);
  if (text().size() != 2 || !ok) return std::nullopt;
  return static_cast<uint8_t>(value);
}

bool TByteEditor::event(QEvent* event) {
  // Tab moves on from byte to byte instead of leaving the grid.
  if (event->type() == QEvent::KeyPress && IsOpen()) {
    const int key = static_cast<QKeyEvent*>(event)->key();
    if (key == Qt::Key_Tab || key == Qt::Key_Backtab) {
      End(key == Qt::Key_Tab ? TByteEditEnd::ApplyAndNext : TByteEditEnd::ApplyAndPrevious);
      return true;
    }
  }
  return QLineEdit::event(event);
}

void TByteEditor::keyPressEvent(QKeyEvent* event) {
  switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter: End(TByteEditEnd::Apply); return;
    case Qt::Key_Escape: End(TByteEditEnd::Cancel); return;
    case Qt::Key_Delete:
      if (lastByte_) {
        End(TByteEditEnd::RemoveByte);
        return;
      }
      break;
    default: break;
  }
  QLineEdit::keyPressEvent(event);
}

void TByteEditor::focusOutEvent(QFocusEvent* event) {
  QLineEdit::focusOutEvent(event);
  // A context menu or another window for a moment leaves the edit open.
  const Qt::FocusReason reason = event->reason();
  if (IsOpen() && reason != Qt::PopupFocusReason && reason != Qt::ActiveWindowFocusReason) End(TByteEditEnd::FocusLost);
}

void TByteEditor::End(TByteEditEnd end) {
  // Keys that reach it after it was closed (by LOAD) go nowhere.
  if (IsOpen() && OnEnd) OnEnd(end);
}
