// The grid's context menu and keys, and what the mouse and the keyboard do
// on the grid's cells.

#include <QAction>
#include <QKeySequence>
#include <QMenu>

#include "adapter_kinds.h"
#include "byte_editor.h"
#include "error_box.h"
#include "form1.h"
#include "frame_fields.h"
#include "grid_text.h"
#include "string_grid.h"

void TForm1::CreateGridActions() {
  PopupMenu1 = new QMenu(this);
  auto action = [this](const char* text, const QList<QKeySequence>& keys, void (TForm1::*method)(),
                       Qt::ShortcutContext context = Qt::WidgetShortcut) {
    auto* a = new QAction(QString::fromUtf8(text), this);
    a->setShortcuts(keys);
    a->setShortcutContext(context);
    // On the grid itself, so that the keys never reach past the byte editor.
    (context == Qt::WidgetShortcut ? static_cast<QWidget*>(StringGrid1) : this)->addAction(a);
    connect(a, &QAction::triggered, this, [this, method] { Guarded([&] { (this->*method)(); }, this); });
    PopupMenu1->addAction(a);
    return a;
  };
  EditFrame1 = action("Edit frame…", {Qt::Key_Return, Qt::Key_Enter}, &TForm1::EditFrame1Click);
  EditByte1 = action("Edit byte", {Qt::Key_F2}, &TForm1::EditByte1Click);
  Signals1 = action("Signals…", {Qt::Key_F4}, &TForm1::Signals1Click);
  BusView1 = action("Bus view…", {Qt::Key_F5}, &TForm1::BusView1Click, Qt::WindowShortcut);
  PopupMenu1->addSeparator();
  AddFrame1 = action("Add frame", {Qt::Key_Insert}, &TForm1::AddFrame1Click);
  DuplicateFrame1 = action("Duplicate frame", {QKeySequence(Qt::CTRL | Qt::Key_D)}, &TForm1::DuplicateFrame1Click);
  DeleteFrame1 = action("Delete frame", {Qt::Key_Delete}, &TForm1::DeleteFrame1Click);
  PopupMenu1->addSeparator();
  Copy1 = action("Copy", {QKeySequence::Copy}, &TForm1::Copy1Click);
  Paste1 = action("Paste", {QKeySequence::Paste}, &TForm1::Paste1Click);
  PopupMenu1->addSeparator();
  SaveTemplate1 = action("Save template", {QKeySequence::Save}, &TForm1::SaveTemplate1Click, Qt::WindowShortcut);
  SaveAsNewTemplate1 = action("Save as new template…", {QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_S)},
                              &TForm1::SaveAsNewTemplate1Click, Qt::WindowShortcut);
  NewTemplateFromRecording1 = action("New template from a recording…", {}, &TForm1::NewTemplateFromRecording1Click);
  NewTemplateFromDatabase1 = action("New template from a database…", {}, &TForm1::NewTemplateFromDatabase1Click);
  for (QAction* a : PopupMenu1->actions()) a->setShortcutVisibleInContextMenu(true);
  connect(PopupMenu1, &QMenu::aboutToShow, this, [this] { UpdateGridActions(); });

  StringGrid1->OnSelectionChanged = [this] { UpdateGridActions(); };
  StringGrid1->OnDblClickCell = [this](int col, int row) { Guarded([&] { StringGrid1DblClick(col, row); }, this); };
  StringGrid1->OnKeyText = [this](const QString& text) { Guarded([&] { StringGrid1KeyText(text); }, this); };
  StringGrid1->OnContextPopup = [this](const QPoint& at) { StringGrid1ContextPopup(at); };
  StringGrid1->OnCellHint = [this](int col, int row) { return CellHint(col, row); };
  UpdateGridActions();
}

int TForm1::CurrentFrame() const {
  const int row = StringGrid1->Row();
  return row >= 0 && row < block_.MessageCount ? row : -1;
}

void TForm1::UpdateGridActions() {
  const bool frame = CurrentFrame() >= 0;
  const bool writable = TableWritable();
  for (QAction* a : {EditFrame1, EditByte1, Signals1, Copy1}) a->setEnabled(frame);
  for (QAction* a : {AddFrame1, Paste1, NewTemplateFromRecording1, NewTemplateFromDatabase1}) a->setEnabled(writable);
  for (QAction* a : {DuplicateFrame1, DeleteFrame1}) a->setEnabled(writable && frame);
  FollowSignals();
}

void TForm1::StringGrid1DblClick(int col, int row) {
  if (row >= block_.MessageCount) return;
  if (IsByteColumn(col))
    OpenByteEditor(col, row, QString());
  else if (col > 0)
    EditFrame1Click();  // the click has made the row current
}

void TForm1::StringGrid1KeyText(const QString& text) {
  // Typing a hexadecimal digit on a byte cell starts its edit.
  bool hex = false;
  text.toUInt(&hex, 16);
  if (hex && text.size() == 1 && IsByteColumn(StringGrid1->Col()) && CurrentFrame() >= 0)
    OpenByteEditor(StringGrid1->Col(), CurrentFrame(), text);
}

void TForm1::StringGrid1ContextPopup(const QPoint& globalPos) { PopupMenu1->popup(globalPos); }

QString TForm1::CellHint(int col, int row) const {
  std::string hint;
  if (row >= 0 && row < block_.MessageCount)
    hint = MessageHint(row) + FrameHint(FrameOf(block_.Messages[row])) + TriggerRowHint(row);
  // The count is what the adapter of the selected kind confirmed, which
  // differs from kind to kind.
  if (col == kCountColumn) hint += (hint.empty() ? "" : "\n") + KindSentMeaning(SelectedKind());
  return QString::fromStdString(hint);
}
