// The template list, templates and the settings file as the window applies
// them; the file formats themselves live in template_file and settings_file.

#include <QCheckBox>
#include <QGuiApplication>
#include <QScreen>
#include <QSpinBox>

#include "drop_down_combo_box.h"
#include "error_box.h"
#include "form1.h"
#include "settings_file.h"
#include "string_grid.h"
#include "template_list.h"

namespace {

// An index outside the list leaves it without a selection.
void SelectIndex(QComboBox* box, int32_t index) { box->setCurrentIndex(index >= 0 && index < box->count() ? index : -1); }

QString Text(const std::string& bytes) { return QString::fromLocal8Bit(bytes); }

std::string Bytes(const QString& text) { return text.toLocal8Bit().toStdString(); }

}  // namespace

void TForm1::FillTemplateList() {
  const TTemplateList list = ListTemplates(exeDir_);
  ComboBox5->clear();
  for (const std::string& title : list.Titles) ComboBox5->addItem(Text(title));
  ComboBox5->setCurrentIndex(-1);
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
  if (!read.Error.empty()) ShowErrorBox(Text(read.Error), this);
}

void TForm1::WriteSettings() {
  TSettingsValues values;
  values.PortText = Bytes(ComboBox1->currentText());
  values.AdapterIndex = ComboBox2->currentIndex();
  values.TemplateIndex = ComboBox5->currentIndex();
  values.AdapterLog = CheckBox1->isChecked();
  values.CanLog = CheckBox2->isChecked();
  const std::string error = WriteSettingsFile(exeDir_, values);
  if (!error.empty()) ShowErrorBox(Text(error), this);
}

void TForm1::LoadTemplate(int n) {
  // The worker may still read the table until it has closed the port.
  if (!TableWritable()) return;
  DiscardRowBoxes();
  block_.MessageCount = 0;
  loaded_ = {};
  StringGrid1->SetRowCount(1);
  const TTemplateContent content = LoadTemplateFile(exeDir_, n);
  if (content.Found) {
    ApplyTemplateSettings(content);
    FillMessageTable(block_, content.Frames);
    loaded_ = LoadedTemplateOf(n, content);
  }
  StringGrid1->SetRowCount(block_.MessageCount);
  CreateRowBoxes();
  StringGrid1->Repaint();
  if (!content.Error.empty()) ShowErrorBox(Text(content.Error), this);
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
  const std::string error = SaveTemplateFile(exeDir_, loaded_, CurrentTemplateSettings(), block_);
  if (!error.empty()) ShowErrorBox(Text(error), this);
}
