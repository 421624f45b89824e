#include "frame_dialog.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QSpinBox>
#include <QVBoxLayout>

namespace {

QString Text(const std::string& bytes) { return QString::fromLocal8Bit(bytes); }

std::string Bytes(const QString& text) { return text.toLocal8Bit().toStdString(); }

}  // namespace

TFrameDialog::TFrameDialog(const TFrameContent& frame, bool enabled, QWidget* parent)
    : QDialog(parent), frame_(frame), enabled_(enabled) {
  setWindowTitle(QStringLiteral("Edit frame"));
  const TFrameFields fields = FieldsOf(frame);
  IdEdit = new QLineEdit(Text(fields.Id), this);
  IdEdit->setMaxLength(8);
  ExtendedBox = new QCheckBox(QStringLiteral("29-bit"), this);
  ExtendedBox->setChecked(fields.Extended);
  PeriodEdit = new QSpinBox(this);
  PeriodEdit->setRange(0, 65535);
  PeriodEdit->setSuffix(QStringLiteral(" ms"));
  PeriodEdit->setValue(static_cast<int>(fields.Period));
  DataEdit = new QLineEdit(Text(fields.Data), this);
  DataEdit->setPlaceholderText(QStringLiteral("11 22 33 (up to 8 bytes; CAN FD up to 64)"));
  FdBox = new QCheckBox(QStringLiteral("CAN FD"), this);
  FdBox->setChecked(fields.Fd);
  BrsBox = new QCheckBox(QStringLiteral("BRS (data phase at the data bit rate)"), this);
  BrsBox->setChecked(fields.Brs);
  BrsBox->setEnabled(fields.Fd);
  connect(FdBox, &QCheckBox::toggled, BrsBox, &QCheckBox::setEnabled);
  EnabledBox = new QCheckBox(QStringLiteral("Send this frame"), this);
  EnabledBox->setChecked(enabled);
  RulesEdit = new QLineEdit(Text(fields.Rules), this);
  RulesEdit->setPlaceholderText(QStringLiteral("counter=1.0/4:0-14 checksum=0:crc8h2f@1234"));
  MessageLabel = new QLabel(this);
  MessageLabel->setWordWrap(true);
  MessageLabel->setStyleSheet(QStringLiteral("color: #b00000"));
  Buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  connect(Buttons, &QDialogButtonBox::accepted, this, &TFrameDialog::accept);
  connect(Buttons, &QDialogButtonBox::rejected, this, &TFrameDialog::reject);

  auto* id = new QHBoxLayout;
  id->addWidget(IdEdit);
  id->addWidget(ExtendedBox);
  auto* form = new QFormLayout;
  form->addRow(QStringLiteral("Identifier (hex):"), id);
  form->addRow(QStringLiteral("Period:"), PeriodEdit);
  form->addRow(QStringLiteral("Data bytes (hex):"), DataEdit);
  auto* kind = new QHBoxLayout;
  kind->addWidget(FdBox);
  kind->addWidget(BrsBox);
  form->addRow(QStringLiteral("Kind:"), kind);
  form->addRow(QStringLiteral("Rules:"), RulesEdit);
  form->addRow(QString(), EnabledBox);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(form);
  layout->addWidget(MessageLabel);
  layout->addWidget(Buttons);
  setMinimumWidth(380);
}

TFrameFields TFrameDialog::Fields() const {
  TFrameFields fields;
  fields.Id = Bytes(IdEdit->text());
  fields.Extended = ExtendedBox->isChecked();
  fields.Period = PeriodEdit->value();
  fields.Data = Bytes(DataEdit->text());
  fields.Rules = Bytes(RulesEdit->text());
  fields.Fd = FdBox->isChecked();
  fields.Brs = fields.Fd && BrsBox->isChecked();
  return fields;
}

void TFrameDialog::accept() {
  const TFrameFromFields read = FrameFromFields(Fields());
  MessageLabel->setText(Text(read.Error));
  if (!read.Error.empty()) return;
  frame_ = read.Frame;
  enabled_ = EnabledBox->isChecked();
  QDialog::accept();
}
