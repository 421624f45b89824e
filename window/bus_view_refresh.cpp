// The bus view's status tick: what came into the ring since the tick
// before goes into the table, the trace and the tally in one pass, then
// the models and the status line follow, once per tick.

#include <QAction>
#include <QLabel>
#include <QScrollBar>
#include <QTreeView>
#include <chrono>

#include "bit_timing.h"
#include "bus_status_text.h"
#include "bus_table_model.h"
#include "bus_trace_model.h"
#include "bus_view.h"

namespace {

QString Text(const std::string& utf8) { return QString::fromStdString(utf8); }

double SteadySeconds() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

void SetText(QLabel* label, const QString& text) {
  if (label->text() != text) label->setText(text);
}

}  // namespace

void TBusView::Refresh() {
  if (BoundDatabases && databases_.SetTemplateFiles(BoundDatabases())) DatabasesChanged();
  ReadRing();
  tally_.Sample(SteadySeconds());
  if (isVisible()) ShowModels();
  ShowStatus();
}

void TBusView::ReadRing() {
  // Never more in one tick than the ring holds: a flood faster than the
  // view reads is lost in the ring, counted, and the window stays usable.
  std::size_t taken = 0;
  while (taken < TBusRing::kCapacity) {
    const std::size_t got = reader_.Read(batch_.data(), batch_.size());
    if (got == 0) break;
    for (std::size_t i = 0; i < got; ++i) Take(batch_[i]);
    taken += got;
  }
}

void TBusView::Take(const TBusFrame& frame) {
  table_.Add(frame);
  if (Pause->isChecked())
    ++passedOver_;
  else
    trace_.Add(frame);
  tally_.Add(frame);
}

void TBusView::BeginRun(const TRunParams& params) {
  // The frames of the runs before that were not read yet belong to none
  // of the new run's figures.
  for (std::size_t skipped = 0; skipped < TBusRing::kCapacity;) {
    const std::size_t got = reader_.Read(batch_.data(), batch_.size());
    if (got == 0) break;
    skipped += got;
  }
  kind_ = params.AdapterKind;
  // As the main window's load: the rate the command adapters really run at.
  const uint32_t rate = params.AdapterKind == akOstrik || params.AdapterKind == akVarnel
                            ? AdapterBitRate(params.CanBaud).value_or(0)
                            : params.CanBaud;
  tally_.SetBitRates(rate, params.DataBaud);
  ClearView();
}

void TBusView::ClearView() {
  table_.Clear();
  tableModel_->Reset();
  trace_.Clear();
  traceModel_->Rebuild();
  tally_.Clear();
  passedOver_ = 0;
  lostAtClear_ = reader_.Lost();
  ShowStatus();
}

void TBusView::ShowModels() {
  const QScrollBar* bar = TraceView->verticalScrollBar();
  // The trace follows the newest frame unless the operator scrolled away.
  const bool follow = bar->value() == bar->maximum();
  tableModel_->Refresh(WallNowNs());
  traceModel_->Refresh();
  if (follow) TraceView->scrollToBottom();
}

void TBusView::ShowStatus() {
  TBusViewFacts facts = FactsOf(record_.Status);
  facts.Counts = tally_.Counts();
  facts.ReceivedPerSecond = tally_.ReceivedPerSecond();
  facts.SentPerSecond = tally_.SentPerSecond();
  facts.LoadPercent = tally_.LoadPercent();
  facts.RingDrops = reader_.Lost() - lostAtClear_;
  facts.TableDrops = table_.Dropped();
  SetText(Status, Text(BusStatusText(facts)));
  const std::string ability = AbilityText(record_.Ability.load(std::memory_order_acquire), kind_);
  SetText(Banner, Text(ability));
  Banner->setVisible(!ability.empty());
  SetText(TraceLine, Text(TraceLineText(trace_.Size(), static_cast<std::size_t>(traceModel_->rowCount()),
                                        trace_.Capacity(), trace_.Dropped(), Pause->isChecked(), passedOver_)));
}
