// The data phase of CAN FD frames with bit-rate switching: its bit rate
// and sample point, beside the nominal ones, taken at Start and kept in
// the settings file.

#include <QLabel>
#include <QLineEdit>
#include <stdexcept>

#include "data_phase_text.h"
#include "drop_down_combo_box.h"
#include "form1.h"
#include "settings_file.h"

namespace {

const QString kNone = QStringLiteral("none");

std::string Bytes(const QString& text) { return text.trimmed().toLocal8Bit().toStdString(); }

// "none" or nothing asks for no data phase.
std::optional<uint32_t> DataBitRateOf(const QString& text) {
  const QString t = text.trimmed();
  if (t.isEmpty() || t.compare(kNone, Qt::CaseInsensitive) == 0) return 0;
  return ParseDataBitRate(Bytes(t));
}

TDropDownComboBox* EditableList(QWidget* parent, const QStringList& items, const QString& text, const QRect& place,
                                const QString& tip) {
  auto* box = new TDropDownComboBox(parent);
  box->addItems(items);
  box->setEditable(true);
  box->setInsertPolicy(QComboBox::NoInsert);
  box->setEditText(text);
  box->setGeometry(place);
  box->setToolTip(tip);
  return box;
}

}  // namespace

void TForm1::CreateDataPhaseControls(const QFont& labelFont) {
  // Right of the status lines, above SAMP and SJW: the window keeps its size.
  auto label = [&](const char* text, int top) {
    auto* l = new QLabel(QString::fromLatin1(text), this);
    l->setFont(labelFont);
    l->move(272, top);
    l->adjustSize();
    return l;
  };
  Label15 = label("DATA:", 4);
  ComboBox6 = EditableList(this, {kNone, "1000000", "2000000", "4000000", "5000000", "8000000"}, kNone,
                           QRect(320, 2, 65, 21),
                           QStringLiteral("The bit rate of the data phase of CAN FD frames with bit-rate switching, "
                                          "in bit/s; none: no data phase asked for."));
  Label16 = label("DSP:", 27);
  ComboBox7 = EditableList(this, {"60", "70", "75", "80", "85", "90"}, QString::number(kDefaultDataSamplePoint),
                           QRect(320, 25, 65, 21),
                           QStringLiteral("The sample point of the data phase in percent, from 50 to 95."));
  Label15->setToolTip(ComboBox6->toolTip());
  Label16->setToolTip(ComboBox7->toolTip());
}

uint32_t TForm1::DataBitRateValue() const {
  const std::optional<uint32_t> rate = DataBitRateOf(ComboBox6->currentText());
  if (!rate) throw std::runtime_error(NotADataBitRateText(Bytes(ComboBox6->currentText())));
  return *rate;
}

uint32_t TForm1::DataSamplePointValue() const {
  const std::optional<uint32_t> percent = ParseDataSamplePoint(Bytes(ComboBox7->currentText()));
  if (!percent) throw std::runtime_error(NotADataSamplePointText(Bytes(ComboBox7->currentText())));
  return *percent;
}

uint32_t TForm1::PlannedDataBitRate() const { return DataBitRateOf(ComboBox6->currentText()).value_or(0); }

void TForm1::SetDataPhase(std::optional<uint32_t> rate, std::optional<uint32_t> samplePoint) {
  if (rate) ComboBox6->setEditText(*rate == 0 ? kNone : QString::number(*rate));
  if (samplePoint) ComboBox7->setEditText(QString::number(*samplePoint));
}

void TForm1::DataPhaseSettings(TSettingsValues& values) const {
  // Text that does not convert is kept as the defaults.
  values.DataBitRate = PlannedDataBitRate();
  values.DataSamplePoint =
      ParseDataSamplePoint(Bytes(ComboBox7->currentText())).value_or(kDefaultDataSamplePoint);
}
