// The bus load at a glance: planned from the enabled frames, CAN BAUD and DATA
// at every status tick, so that it follows every edit and enable box, and
// beside it during a run what the frames counted over the last second took.

#include <QCheckBox>
#include <QLabel>
#include <chrono>

#include "bit_timing.h"
#include "bus_load_text.h"
#include "form1.h"

namespace {

constexpr int kTicksPerMeasure = 10;  // one second of status ticks

double SteadySeconds() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

std::string Capitalized(std::string text) {
  if (!text.empty() && text[0] >= 'a' && text[0] <= 'z') text[0] = static_cast<char>(text[0] - 'a' + 'A');
  return text;
}

// Changes only what changed: a style sheet set anew restyles the label.
void ShowLoadText(QLabel* label, const QString& text, const QString& tip, bool warning) {
  if (label->text() != text) {
    label->setText(text);
    label->adjustSize();
  }
  label->setToolTip(tip);
  const QString style = warning ? QStringLiteral("color: #C00000") : QString();
  if (label->styleSheet() != style) label->setStyleSheet(style);
}

}  // namespace

void TForm1::ShowBusLoad(bool running) {
  const std::optional<uint32_t> rate = AdapterBitRate(static_cast<uint32_t>(CanBaudValue()));
  if (!rate) {
    ShowLoadText(Label9, QStringLiteral("Load -"),
                 QStringLiteral("The bus load needs a CAN bit rate the adapter takes."), false);
    return;
  }
  // The boxes as the operator set them, also those of rows out of view,
  // which reach their slots only when painted.
  std::vector<TFrameContent> enabled;
  for (int k = 0; k < block_.MessageCount; ++k) {
    const bool on = k < static_cast<int>(rowBoxes_.size()) ? rowBoxes_[static_cast<std::size_t>(k)]->isChecked()
                                                           : block_.Messages[k].Enabled.load() != 0;
    // Frames sent on a trigger go when it is heard, at no period.
    if (on && !TriggerSettingsOf(triggers_, k).Answers()) enabled.push_back(FrameOf(block_.Messages[k]));
  }
  const TPlannedLoad load = PlannedLoad(enabled, *rate, PlannedDataBitRate());
  const bool exchange = running && block_.State.load(std::memory_order_relaxed) == lsExchange;
  if (!exchange) {
    measuredLoad_.reset();
    loadTicks_ = 0;
  } else if (loadTicks_++ % kTicksPerMeasure == 0) {
    // The first look of a run only sets the counts to measure from.
    const std::optional<double> measured = meter_.Sample(block_, *rate, SteadySeconds(), PlannedDataBitRate());
    if (loadTicks_ > 1) measuredLoad_ = measured;
  }
  const std::string warning = BusLoadWarning(load);
  QString tip = QString::fromStdString(Capitalized(BusLoadLine(load))) + QStringLiteral(".");
  if (!warning.empty())
    tip += QStringLiteral("\n") + QString::fromStdString(Capitalized(warning)) + QStringLiteral(".");
  if (measuredLoad_)
    tip += QStringLiteral("\nNow: the frames the adapter confirmed over the last second took ") +
           QString::fromStdString(LoadPercent(*measuredLoad_)) + QStringLiteral(".");
  ShowLoadText(Label9, QString::fromStdString(BusLoadShortText(load, measuredLoad_)), tip, !warning.empty());
}
