#include "status_text.h"

#include "os_message.h"

std::optional<std::string> StatusText(const TLinkBlock& block) {
  switch (block.State.load(std::memory_order_relaxed)) {
    case lsIdle: return "Idle";
    case lsPortOpen: return "OPEN " + block.PortName.Str();
    case lsExchange: return "Exchange";
    case lsAdapterInit: return block.AdapterKind == 1 ? "Varnel initialization" : "Ostrik initialization";
    default: return std::nullopt;
  }
}

std::string ErrorText(const TLinkBlock& block) {
  const bool txdError = block.LinkError.load(std::memory_order_relaxed) == leTxdError;
  const uint32_t osError = block.OsError.load(std::memory_order_relaxed);
  return std::string(txdError ? "TxD error/" : "-/") + (osError != 0 ? SystemMessage(osError) : "-");
}
