#include "status_text.h"

#include "adapter_kinds.h"
#include "link_error.h"
#include "os_message.h"

std::optional<std::string> StatusText(const TLinkBlock& block) {
  switch (block.State.load(std::memory_order_relaxed)) {
    case lsIdle: return "Idle";
    case lsPortOpen: return "OPEN " + block.PortName.Str();
    case lsExchange: return "Exchange";
    case lsAdapterInit: return KindName(block.AdapterKind) + " initialization";
    default: return std::nullopt;
  }
}

std::string ErrorText(const TLinkBlock& block) {
  const uint32_t linkError = block.LinkError.load(std::memory_order_acquire);
  const uint32_t osError = block.OsError.load(std::memory_order_relaxed);
  // The run's own parameters, as the window wrote them at Start: the port
  // and the rates a text names.
  TRunParams run;
  run.PortName = block.PortName.Str();
  run.CanBaud = block.CanBaud;
  run.AdapterKind = block.AdapterKind;
  run.DataBaud = block.DataBaud;
  const std::string link =
      LinkErrorText(linkError, block.LinkErrorArg.load(std::memory_order_relaxed), run);
  return (link.empty() ? std::string("-") : link) + "/" + (osError != 0 ? SystemMessage(osError) : "-");
}
