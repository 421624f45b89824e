// Editing the message table from the window: a byte in its cell, a frame in
// its dialog, and frames added, duplicated, pasted and deleted.  A change of
// one frame goes into its slot at once, during a run too; a change of the
// number of frames waits until no run is active.

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QGuiApplication>

#include "byte_editor.h"
#include "error_box.h"
#include "form1.h"
#include "frame_dialog.h"
#include "frame_fields.h"
#include "grid_text.h"
#include "string_grid.h"
#include "template_table.h"
#include "trigger_resolve.h"

namespace {

const char kRunActiveText[] =
    "Frames are added, duplicated, pasted and deleted only while no run is active: press Stop first";

QString HexByte(uint8_t value) { return QStringLiteral("%1").arg(value, 2, 16, QLatin1Char('0')).toUpper(); }

// Where Add frame, Duplicate frame and Paste put their frames: after the
// selection, or at the end when nothing is selected.
int InsertPlace(const TStringGrid& grid, int count) {
  return grid.SelectionLast() < 0 ? count : std::min(grid.SelectionLast() + 1, count);
}

}  // namespace

void TForm1::EditByte1Click() {
  const int row = CurrentFrame();
  if (row < 0) return;
  if (IsByteColumn(StringGrid1->Col()))
    OpenByteEditor(StringGrid1->Col(), row, QString());
  else
    EditFrame1Click();
}

void TForm1::OpenByteEditor(int col, int row, const QString& typed) {
  if (row < 0 || row >= block_.MessageCount || !IsByteColumn(col)) return;
  StringGrid1->SelectRow(row);
  StringGrid1->SetCol(col);
  const TFrameContent frame = FrameOf(block_.Messages[row]);
  const int index = col - kFirstByteColumn;
  const QString text = !typed.isEmpty() ? typed : index < frame.Length ? HexByte(frame.Data[index]) : QString();
  ByteEditor1->Open(col, row, text, !typed.isEmpty(), frame.Length > 0 && index == frame.Length - 1);
}

void TForm1::ByteEditor1End(TByteEditEnd end) {
  const int col = ByteEditor1->Col();
  const int row = ByteEditor1->Row();
  const std::optional<uint8_t> value = ByteEditor1->Value();
  if (end == TByteEditEnd::Cancel || end == TByteEditEnd::RemoveByte) {
    ByteEditor1->Close();
    if (end == TByteEditEnd::RemoveByte) RemoveLastByte(row);
    return;
  }
  // One digit is not a byte yet: the editor waits for the second.
  if (!value && !ByteEditor1->text().isEmpty() && end != TByteEditEnd::FocusLost) {
    QApplication::beep();
    return;
  }
  ByteEditor1->Close();
  if (value) ApplyFrame(row, WithDataByte(FrameOf(block_.Messages[row]), col - kFirstByteColumn, *value));
  const int next = col + (end == TByteEditEnd::ApplyAndNext ? 1 : end == TByteEditEnd::ApplyAndPrevious ? -1 : 0);
  if (next != col && IsByteColumn(next))
    OpenByteEditor(next, row, QString());
  else
    StringGrid1->SetCol(col);
}

void TForm1::FinishByteEdit() {
  if (ByteEditor1->IsOpen()) ByteEditor1End(TByteEditEnd::FocusLost);
}

void TForm1::ApplyFrame(int k, const TFrameContent& frame) {
  // An unchanged frame keeps its line in the template as it was written.
  if (frame == FrameOf(block_.Messages[k])) return;
  EditTableFrame(block_, loaded_, k, frame);
  StoreTriggers();
  StringGrid1->Repaint();
}

void TForm1::RemoveLastByte(int k) {
  const TFrameContent frame = WithoutLastByte(FrameOf(block_.Messages[k]));
  if (const std::string error = ValidateRules(frame.Rules, frame.Length); !error.empty()) {
    ShowErrorBox(QStringLiteral("The byte stays: ") + QString::fromStdString(error), this);
    return;
  }
  ApplyFrame(k, frame);
}

void TForm1::EditFrame1Click() {
  FinishByteEdit();
  const int k = CurrentFrame();
  if (k < 0) return;
  QCheckBox* box = rowBoxes_[static_cast<std::size_t>(k)];
  TFrameDialog dialog(FrameOf(block_.Messages[k]), box->isChecked(), RowTriggers(k),
                      [this, k](const TFrameContent& frame, const TTriggerWords& words) {
                        return CheckTriggers(k, frame, words);
                      },
                      this);
  if (dialog.exec() != QDialog::Accepted || k >= block_.MessageCount) return;
  // The trigger first, the frame, then its box: a frame switched on for a
  // trigger never goes out at its period meanwhile.
  if (!(dialog.Triggers() == RowTriggers(k))) {
    EditTableTriggers(block_, loaded_, k, dialog.Triggers());
    StoreRowTriggers(k, dialog.Frame());
  }
  ApplyFrame(k, dialog.Frame());
  box->setChecked(dialog.Enabled());
  SetSlotEnabled(block_, k, dialog.Enabled());
  StringGrid1->Repaint();
}

bool TForm1::BeginTableChange() {
  if (!TableWritable()) {
    ShowErrorBox(QString::fromLatin1(kRunActiveText), this);
    return false;
  }
  FinishByteEdit();
  SyncRowBoxes();
  return true;
}

std::vector<TTemplateFrame> TForm1::SelectedFrames() {
  SyncRowBoxes();
  std::vector<TTemplateFrame> frames;
  const int last = std::min(StringGrid1->SelectionLast(), block_.MessageCount - 1);
  for (int k = std::max(StringGrid1->SelectionFirst(), 0); k <= last; ++k)
    frames.push_back(TableFrame(block_, loaded_, k));
  return frames;
}

void TForm1::InsertFrames(int at, const std::vector<TTemplateFrame>& frames) {
  // A frame whose trigger cannot work here (its database not found from
  // this template's folder) is refused as a template line would be.
  for (std::size_t i = 0; i < frames.size(); ++i)
    if (const std::string why = ResolveTriggers(frames[i], databases_).Error; !why.empty()) {
      ShowErrorBox(QString::fromLocal8Bit("Frame " + std::to_string(i + 1) + " of " + std::to_string(frames.size()) +
                                          ": " + why + "; nothing was added."),
                   this);
      return;
    }
  const std::string error = InsertTableFrames(block_, loaded_, at, frames);
  StoreTriggers();
  RebuildRowBoxes();
  if (!error.empty()) {
    ShowErrorBox(QString::fromStdString(error), this);
    return;
  }
  StringGrid1->SelectRow(at);
  StringGrid1->SelectRow(at + static_cast<int>(frames.size()) - 1, true);
}

void TForm1::AddFrame1Click() {
  if (!BeginTableChange()) return;
  // Switched off until the operator has made it a frame worth sending.
  TTemplateFrame frame;
  frame.Period = 100;
  InsertFrames(InsertPlace(*StringGrid1, block_.MessageCount), {frame});
}

void TForm1::DuplicateFrame1Click() {
  if (!BeginTableChange()) return;
  const std::vector<TTemplateFrame> frames = SelectedFrames();
  if (!frames.empty()) InsertFrames(InsertPlace(*StringGrid1, block_.MessageCount), frames);
}

void TForm1::DeleteFrame1Click() {
  if (!BeginTableChange() || CurrentFrame() < 0) return;
  const int first = StringGrid1->SelectionFirst();
  EraseTableFrames(block_, loaded_, first, StringGrid1->SelectionLast() - first + 1);
  StoreTriggers();
  RebuildRowBoxes();
  StringGrid1->SelectRow(block_.MessageCount == 0 ? -1 : std::min<int>(first, block_.MessageCount - 1));
}

void TForm1::Copy1Click() {
  const std::vector<TTemplateFrame> frames = SelectedFrames();
  if (!frames.empty()) QGuiApplication::clipboard()->setText(QString::fromLocal8Bit(FrameLinesText(frames)));
}

void TForm1::Paste1Click() {
  if (!BeginTableChange()) return;
  const TPastedFrames pasted = ReadPastedFrames(QGuiApplication::clipboard()->text().toLocal8Bit().toStdString());
  if (!pasted.Error.empty()) {
    ShowErrorBox(QString::fromLocal8Bit(pasted.Error), this);
    return;
  }
  if (!pasted.Frames.empty()) InsertFrames(InsertPlace(*StringGrid1, block_.MessageCount), pasted.Frames);
}
