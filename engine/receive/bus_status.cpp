#include "bus_status.h"

std::string_view ErrorClassName(int errorClass) {
  static constexpr std::string_view kNames[kErrorClasses] = {
      "tx-timeout", "lost-arbitration", "controller", "protocol", "transceiver",
      "no-ack",     "bus-off",          "bus-error",  "restarted", "counters"};
  return errorClass >= 0 && errorClass < kErrorClasses ? kNames[errorClass] : "unknown";
}

std::string_view ControllerStateName(TControllerState state) {
  switch (state) {
    case TControllerState::ErrorActive: return "error-active";
    case TControllerState::ErrorWarning: return "error-warning";
    case TControllerState::ErrorPassive: return "error-passive";
    case TControllerState::BusOff: return "bus-off";
    case TControllerState::Stopped: return "stopped";
    case TControllerState::Unknown: break;
  }
  return "unknown";
}

std::string SlcanFlagsText(uint8_t flags) {
  // Bit 4 means nothing in the protocol; a firmware that sets it is told as it is.
  static constexpr std::string_view kNames[8] = {"rx-full",        "tx-full",          "error-warning", "overrun",
                                                 "bit4",           "error-passive",    "arbitration-lost",
                                                 "bus-error"};
  std::string text;
  for (int bit = 0; bit < 8; ++bit)
    if ((flags >> bit) & 1u) text.append(text.empty() ? "" : ", ").append(kNames[bit]);
  return text.empty() ? "none" : text;
}

void TBusStatus::Clear() {
  KernelDrops.store(0, std::memory_order_relaxed);
  PortDrops.store(0, std::memory_order_relaxed);
  for (auto& count : ErrorFrames) count.store(0, std::memory_order_relaxed);
  State.store(TControllerState::Unknown, std::memory_order_relaxed);
  TxErrors.store(-1, std::memory_order_relaxed);
  RxErrors.store(-1, std::memory_order_relaxed);
  AdapterFlags.store(0, std::memory_order_relaxed);
  AdapterFlagsKnown.store(false, std::memory_order_relaxed);
}

void TBusStatus::CountErrorFrame(uint32_t classes) {
  for (int c = 0; c < kErrorClasses; ++c)
    if ((classes >> c) & 1u) ErrorFrames[c].fetch_add(1, std::memory_order_relaxed);
}
