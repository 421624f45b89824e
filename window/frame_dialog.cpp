#include "frame_dialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QSpinBox>
#include <QVBoxLayout>
#include <cctype>

namespace {

QString Text(const std::string& bytes) { return QString::fromLocal8Bit(bytes); }

std::string Bytes(const QString& text) { return text.toLocal8Bit().toStdString(); }

}  // namespace

TFrameDialog::TFrameDialog(const TFrameContent& frame, bool enabled, const TTriggerWords& triggers, TCheck check,
                           QWidget* parent)
    : QDialog(parent), frame_(frame), enabled_(enabled), triggers_(triggers), check_(std::move(check)) {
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
  CreateTriggerControls(FieldsOfTriggers(triggers));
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
  form->addRow(QStringLiteral("Sent:"), SentBox);
  form->addRow(QStringLiteral("Trigger:"), TriggerEdit);
  form->addRow(QStringLiteral("Data pattern:"), PatternEdit);
  form->addRow(QStringLiteral("Delay:"), DelayEdit);
  form->addRow(QStringLiteral("Silent for:"), SilenceEdit);
  form->addRow(QStringLiteral("Follows:"), FollowsEdit);
  form->addRow(QString(), EnabledBox);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(form);
  layout->addWidget(MessageLabel);
  layout->addWidget(Buttons);
  setMinimumWidth(380);
}

void TFrameDialog::CreateTriggerControls(const TTriggerFields& fields) {
  SentBox = new QComboBox(this);
  SentBox->addItems({QStringLiteral("at its period"), QStringLiteral("on a frame heard (a trigger)"),
                     QStringLiteral("at its period while an identifier is silent")});
  SentBox->setCurrentIndex(static_cast<int>(fields.Sent));
  TriggerEdit = new QLineEdit(Text(fields.Trigger), this);
  TriggerEdit->setPlaceholderText(QStringLiteral("7DF, 7DF/7F8 (a mask), EngineData.EngineSpeed>3000"));
  PatternEdit = new QLineEdit(Text(fields.Pattern), this);
  PatternEdit->setPlaceholderText(QStringLiteral("02 01 ** (** any byte; R a remote frame)"));
  DelayEdit = new QSpinBox(this);
  DelayEdit->setRange(0, 65535);
  DelayEdit->setSuffix(QStringLiteral(" ms"));
  DelayEdit->setValue(static_cast<int>(fields.DelayMs));
  SilenceEdit = new QSpinBox(this);
  SilenceEdit->setRange(1, 65535);
  SilenceEdit->setSuffix(QStringLiteral(" ms"));
  SilenceEdit->setValue(static_cast<int>(fields.SilenceMs));
  FollowsEdit = new QLineEdit(Text(fields.Follows), this);
  FollowsEdit->setPlaceholderText(QStringLiteral("200:0-3@4 EngineData.EngineSpeed"));
  FollowsEdit->setToolTip(QStringLiteral(
      "Bytes or signals of the last frame heard, put into this frame at each of its transmissions: "
      "ID:FIRST-LAST[@AT] (or a message's name for ID), MESSAGE.SIGNAL[@OWN SIGNAL]; until the frame is heard, "
      "this one sends its own data."));
  connect(SentBox, &QComboBox::currentIndexChanged, this, [this] { ShowSentOn(); });
  ShowSentOn();
}

void TFrameDialog::ShowSentOn() {
  const auto sent = static_cast<TSentOn>(SentBox->currentIndex());
  TriggerEdit->setEnabled(sent != TSentOn::Period);
  PatternEdit->setEnabled(sent == TSentOn::Trigger);
  DelayEdit->setEnabled(sent == TSentOn::Trigger);
  SilenceEdit->setEnabled(sent == TSentOn::Silence);
}

TTriggerFields TFrameDialog::TriggerFieldsShown() const {
  TTriggerFields fields;
  fields.Sent = static_cast<TSentOn>(SentBox->currentIndex());
  fields.Trigger = Bytes(TriggerEdit->text());
  fields.Pattern = Bytes(PatternEdit->text());
  fields.DelayMs = DelayEdit->value();
  fields.SilenceMs = SilenceEdit->value();
  fields.Follows = Bytes(FollowsEdit->text());
  return fields;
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
  std::string error = read.Error;
  TTriggersFromFields triggers;
  if (error.empty()) {
    triggers = TriggersFromFields(TriggerFieldsShown());
    error = triggers.Error;
  }
  if (error.empty() && check_) {
    error = check_(read.Frame, triggers.Words);
    if (!error.empty()) error[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(error[0])));
    if (!error.empty() && !error.ends_with('.')) error += ".";
  }
  MessageLabel->setText(Text(error));
  if (!error.empty()) return;
  frame_ = read.Frame;
  triggers_ = triggers.Words;
  enabled_ = EnabledBox->isChecked();
  QDialog::accept();
}
