// The template list, templates and the settings file as the window applies
// them; the file formats themselves live in template_file and settings_file.

#include <QCheckBox>
#include <QDateTime>
#include <QFileDialog>
#include <QGuiApplication>
#include <QInputDialog>
#include <QMessageBox>
#include <QScreen>
#include <QSpinBox>

#include "byte_editor.h"
#include "drop_down_combo_box.h"
#include "error_box.h"
#include "form1.h"
#include "settings_file.h"
#include "string_grid.h"
#include "template_from_recording.h"
#include "template_list.h"
#include "template_table.h"
#include "template_triggers.h"
#include "text_lines.h"

namespace {

// An index outside the list leaves it without a selection.
void SelectIndex(QComboBox* box, int32_t index) { box->setCurrentIndex(index >= 0 && index < box->count() ? index : -1); }

QString Text(const std::string& bytes) { return QString::fromLocal8Bit(bytes); }

std::string Bytes(const QString& text) { return text.toLocal8Bit().toStdString(); }

}  // namespace

void TForm1::FillTemplateList(bool reportProblems) {
  const TTemplateList list = ListTemplates(exeDir_);
  ComboBox5->clear();
  for (const std::string& title : list.Titles) ComboBox5->addItem(Text(title));
  ComboBox5->setCurrentIndex(-1);
  if (reportProblems)
    for (const std::string& problem : list.Problems) ShowErrorBox(Text(problem), this);
}

void TForm1::ReadSettings() {
  const TSettingsContent read = ReadSettingsFile(exeDir_);
  if (!read.Found) return;
  // Each value as it was read; reading stopped at the first bad line.
  if (read.PortText) SetPortText(Text(*read.PortText));
  if (read.AdapterIndex) SelectIndex(ComboBox2, *read.AdapterIndex);
  if (read.TemplateIndex) SelectIndex(ComboBox5, *read.TemplateIndex);
  if (read.AdapterLog) CheckBox1->setChecked(*read.AdapterLog);
  if (read.CanLog) CheckBox2->setChecked(*read.CanLog);
  if (read.LogFormat) SetCanLogFormat(*read.LogFormat);
  if (read.PreciseTiming) PreciseTiming1->setChecked(*read.PreciseTiming);
  SetDataPhase(read.DataBitRate, read.DataSamplePoint);
  if (read.Receive) Receive1->setChecked(*read.Receive);
  if (!read.Error.empty()) ShowErrorBox(Text(read.Error), this);
}

void TForm1::WriteSettings() {
  TSettingsValues values;
  values.PortText = Bytes(ComboBox1->currentText());
  values.AdapterIndex = ComboBox2->currentIndex();
  values.TemplateIndex = ComboBox5->currentIndex();
  values.AdapterLog = CheckBox1->isChecked();
  values.CanLog = CheckBox2->isChecked();
  values.LogFormat = CanLogFormat();
  values.PreciseTiming = PreciseTiming1->isChecked();
  values.Receive = Receive1->isChecked();
  DataPhaseSettings(values);
  const std::string error = WriteSettingsFile(exeDir_, values);
  if (!error.empty()) ShowErrorBox(Text(error), this);
}

void TForm1::LoadTemplate(int n) {
  // The worker may still read the table until it has closed the port.
  if (!TableWritable()) return;
  // An edit under way belonged to the table that goes now.
  ByteEditor1->Close();
  DiscardRowBoxes();
  block_.MessageCount = 0;
  loaded_ = {};
  StringGrid1->SetRowCount(1);
  StringGrid1->SelectRow(-1);
  const TTemplateContent content = LoadTemplateFile(exeDir_, n);
  if (content.Found) {
    ApplyTemplateSettings(content);
    FillMessageTable(block_, content.Frames);
    loaded_ = LoadedTemplateOf(n, content);
  }
  if (!content.Error.empty()) ShowErrorBox(Text(content.Error), this);
  ShowBindingNotes(content.Frames);
  // A frame whose trigger cannot work refuses the template, as a frame
  // line that does not read does.
  if (const std::string refused = LoadTriggers(content.Frames, TemplateFileName(n)); !refused.empty()) {
    block_.MessageCount = 0;
    loaded_ = {};
    StoreTableTriggers(triggers_, block_.Wake, {});
    ShowErrorBox(Text(refused), this);
  }
  RebuildRowBoxes();
}

void TForm1::ApplyTemplateSettings(const TTemplateContent& content) {
  // In file order; reading stopped at the first line that did not convert.
  if (content.CanBaud) SpinEdit1->setValue(*content.CanBaud);
  if (content.SampleIndex) SelectIndex(ComboBox3, *content.SampleIndex);
  if (content.SjwIndex) SelectIndex(ComboBox4, *content.SjwIndex);
  if (content.ClientHeight) SetClientSize(width(), *content.ClientHeight);
  if (content.ClientWidth) SetClientSize(*content.ClientWidth, height());
  if (content.Top) move(x(), *content.Top);
  if (content.Left) {
    move(*content.Left, y());
    positionLoaded_ = true;  // the template's place, not the centre of the screen
  }
}

TTemplateSettings TForm1::CurrentTemplateSettings() const {
  TTemplateSettings values;
  values.CanBaud = SpinEdit1->value();
  values.SampleIndex = ComboBox3->currentIndex();
  values.SjwIndex = ComboBox4->currentIndex();
  values.ClientHeight = height();
  values.ClientWidth = width();
  values.Top = y();
  values.Left = x();
  return values;
}

void TForm1::SaveTemplate() {
  SyncRowBoxes();
  const std::string error = SaveTemplateFile(exeDir_, loaded_, CurrentTemplateSettings(), block_);
  if (!error.empty()) ShowErrorBox(Text(error), this);
}

void TForm1::SaveTemplate1Click() {
  FinishByteEdit();
  const char* const saveAsNew = ": \"Save as new template…\" writes these frames into a new one";
  if (loaded_.Number < 0) {
    ShowErrorBox(QStringLiteral("No template is loaded") + QString::fromUtf8(saveAsNew), this);
    return;
  }
  // The close leaves a vanished template alone; asked to save, say so.
  if (!FileExists(TemplatePath(exeDir_, loaded_.Number))) {
    ShowErrorBox(Text(TemplateLabel(TemplateFileName(loaded_.Number)) + " is no longer there") +
                     QString::fromUtf8(saveAsNew),
                 this);
    return;
  }
  SaveTemplate();
}

void TForm1::SaveAsNewTemplate1Click() { SaveAsNewTemplate(); }

bool TForm1::SaveAsNewTemplate() {
  FinishByteEdit();
  const int n = loaded_.Number;
  const QString title = n >= 0 && n < ComboBox5->count() ? ComboBox5->itemText(n) : QString();
  bool ok = false;
  const QString newTitle = QInputDialog::getText(this, QStringLiteral("Save as new template"),
                                                 QStringLiteral("Title of the new template:"), QLineEdit::Normal,
                                                 title, &ok);
  return ok && WriteNewTemplate(newTitle);
}

bool TForm1::WriteNewTemplate(const QString& title) {
  SyncRowBoxes();
  const TNewTemplate made =
      SaveNewTemplateFile(exeDir_, Bytes(title), CurrentTemplateSettings(), loaded_, block_, kMaxTemplateNumber);
  if (!made.Error.empty()) {
    ShowErrorBox(Text(made.Error), this);
    return false;
  }
  // Its problems were shown at the start; the list only gains the new entry.
  FillTemplateList(false);
  ComboBox5->setCurrentIndex(made.Number);
  return true;
}

bool TForm1::KeepUnsavedFrames() {
  FinishByteEdit();
  if (loaded_.Number >= 0 || block_.MessageCount == 0) return true;
  if (unattended_) {
    // Nobody to ask: kept under a title that says where they came from.
    WriteNewTemplate(QStringLiteral("Frames kept at the close of ") +
                     QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")));
    return true;
  }
  const int count = block_.MessageCount;
  QMessageBox box(QMessageBox::Question, QStringLiteral("Pellarin"),
                  (count == 1 ? QStringLiteral("The frame in the grid belongs")
                              : QStringLiteral("The %1 frames in the grid belong").arg(count)) +
                      QStringLiteral(" to no template. Save them as a new template before the window closes?"),
                  QMessageBox::Save | QMessageBox::Discard | QMessageBox::Cancel, this);
  box.setDefaultButton(QMessageBox::Save);
  switch (box.exec()) {
    case QMessageBox::Save: return SaveAsNewTemplate();
    case QMessageBox::Discard: return true;
    default: return false;
  }
}

void TForm1::NewTemplateFromRecording1Click() {
  FinishByteEdit();
  const QString path = QFileDialog::getOpenFileName(this, QStringLiteral("New template from a recording"), Text(exeDir_),
                                                    QStringLiteral("CAN recordings (*.log *.asc);;All files (*)"));
  if (!path.isEmpty()) NewTemplateFromRecording(Bytes(path));
}

void TForm1::NewTemplateFromRecording(const std::string& path) {
  if (!ReadyForNewTemplate("from a recording")) return;
  const TRecordingTemplate made = TemplateFromRecording(path, std::nullopt);
  if (!made.Error.empty()) {
    ShowErrorBox(Text(made.Error), this);
    return;
  }
  LoadNewTemplate(made.Lines);
}

bool TForm1::ReadyForNewTemplate(const char* fromWhat) {
  if (!TableWritable()) {
    ShowErrorBox(QStringLiteral("A template ") + QString::fromUtf8(fromWhat) +
                     QStringLiteral(" is made only while no run is active: press Stop first"),
                 this);
    return false;
  }
  SyncRowBoxes();
  if (loaded_.Number < 0 && block_.MessageCount > 0) {
    ShowErrorBox(QStringLiteral("The frames in the table belong to no template: keep them with \"Save as new "
                                "template…\" or delete them first"),
                 this);
    return false;
  }
  // The table goes: what was edited in it is kept in its template first.
  if (const std::string error = SaveTemplateFile(exeDir_, loaded_, CurrentTemplateSettings(), block_); !error.empty()) {
    ShowErrorBox(Text(error), this);
    return false;
  }
  return true;
}

void TForm1::LoadNewTemplate(const std::vector<std::string>& lines) {
  const TNewTemplate file = CreateNextTemplateFile(exeDir_, lines, kMaxTemplateNumber);
  if (!file.Error.empty()) {
    ShowErrorBox(Text(file.Error), this);
    return;
  }
  FillTemplateList(false);
  ComboBox5->setCurrentIndex(file.Number);
  LoadTemplate(file.Number);
}
