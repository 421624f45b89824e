#include "bus_status_text.h"

#include <cstdio>

#include "adapter_kinds.h"
#include "run_params.h"

namespace {

std::string Rate(const std::optional<double>& perSecond) {
  if (!perSecond) return "";
  char text[32];
  std::snprintf(text, sizeof text, ", %.0f/s", *perSecond);
  return text;
}

std::string Load(const std::optional<double>& percent) {
  if (!percent) return "bus load -";
  char text[32];
  std::snprintf(text, sizeof text, "bus load %.1f %%", *percent);
  return text;
}

// "overrun, error passive": the flags of an slcan adapter's F answer.
std::string AdapterFlagsText(uint8_t flags) {
  static const struct {
    uint8_t Bit;
    const char* Name;
  } kFlags[] = {{kSlcanRxFull, "receive queue full"}, {kSlcanTxFull, "transmit queue full"},
                {kSlcanErrorWarning, "error warning"},  {kSlcanDataOverrun, "data overrun"},
                {kSlcanErrorPassive, "error passive"},  {kSlcanArbitrationLost, "arbitration lost"},
                {kSlcanBusError, "bus error"}};
  std::string text;
  for (const auto& f : kFlags)
    if (flags & f.Bit) text += (text.empty() ? "" : ", ") + std::string(f.Name);
  return text.empty() ? "none" : text;
}

std::string Drops(const TBusViewFacts& f) {
  std::string text;
  const auto add = [&](const char* where, uint64_t n) {
    if (n != 0) text += (text.empty() ? "" : ", ") + std::string(where) + " " + std::to_string(n);
  };
  add("kernel", f.KernelDrops);
  add("port", f.PortDrops);
  add("ring", f.RingDrops);
  add("table", f.TableDrops);
  return "dropped: " + (text.empty() ? std::string("none") : text);
}

std::string Errors(const TBusViewFacts& f) {
  std::string text;
  for (int c = 0; c < kErrorClasses; ++c)
    if (f.ErrorFrames[c] != 0)
      text += (text.empty() ? "" : ", ") + std::string(ErrorClassName(c)) + " " + std::to_string(f.ErrorFrames[c]);
  return text.empty() ? "no error frames" : "error frames: " + text;
}

std::string Controller(const TBusViewFacts& f) {
  std::string text;
  if (f.State != TControllerState::Unknown) text = "controller " + std::string(ControllerStateName(f.State));
  if (f.TxErrors >= 0 || f.RxErrors >= 0)
    text += (text.empty() ? "" : ", ") + std::string("TEC ") + (f.TxErrors >= 0 ? std::to_string(f.TxErrors) : "-") +
            " REC " + (f.RxErrors >= 0 ? std::to_string(f.RxErrors) : "-");
  if (f.AdapterFlags) text += (text.empty() ? "" : ", ") + std::string("adapter flags: ") + AdapterFlagsText(*f.AdapterFlags);
  return text;
}

}  // namespace

TBusViewFacts FactsOf(const TBusStatus& status) {
  TBusViewFacts facts;
  for (int c = 0; c < kErrorClasses; ++c) facts.ErrorFrames[c] = status.ErrorFrames[c].load(std::memory_order_relaxed);
  facts.State = status.State.load(std::memory_order_relaxed);
  facts.TxErrors = status.TxErrors.load(std::memory_order_relaxed);
  facts.RxErrors = status.RxErrors.load(std::memory_order_relaxed);
  if (status.AdapterFlagsKnown.load(std::memory_order_acquire))
    facts.AdapterFlags = status.AdapterFlags.load(std::memory_order_relaxed);
  facts.KernelDrops = status.KernelDrops.load(std::memory_order_relaxed);
  facts.PortDrops = status.PortDrops.load(std::memory_order_relaxed);
  return facts;
}

std::string BusStatusText(const TBusViewFacts& f) {
  std::string text = "Rx " + std::to_string(f.Counts.Received) + " frames" + Rate(f.ReceivedPerSecond) + " · Tx " +
                     std::to_string(f.Counts.Sent) + Rate(f.SentPerSecond) + " · " + Load(f.LoadPercent) + " · " +
                     Errors(f);
  const std::string controller = Controller(f);
  if (!controller.empty()) text += " · " + controller;
  return text + " · " + Drops(f);
}

std::string AbilityText(TReceiveAbility ability, uint8_t kind) {
  switch (ability) {
    case TReceiveAbility::Receiving: return "";
    case TReceiveAbility::SentOnly:
      return (kind == akOstrik || kind == akVarnel
                  ? KindName(kind) + " adapters cannot receive: their command set has no receive."
                  : "The run's port (" + KindName(kind) + ") cannot receive.") +
             " The view shows the run's own frames (Tx) as the adapter confirmed them.";
    case TReceiveAbility::Off:
      return "Receiving is off for this run: tick Receive (here or in the grid's menu) and Start again to see the bus.";
    case TReceiveAbility::NoRun: break;
  }
  return "No run yet: the bus shows here from the next Start.";
}

std::string TraceLineText(std::size_t held, std::size_t shown, std::size_t capacity, uint64_t dropped, bool paused,
                          uint64_t passedOver) {
  std::string text = "Trace: " + std::to_string(held) + " frames (" + std::to_string(capacity) + " at most)";
  if (shown != held) text += ", " + std::to_string(shown) + " shown";
  if (dropped != 0) text += ", " + std::to_string(dropped) + " older ones dropped";
  if (paused) text += " · paused: " + std::to_string(passedOver) + " frames not traced";
  return text;
}
