#include "link_error.h"

#include "can_link_error.h"

std::string LinkErrorText(uint32_t code, uint32_t argument, const TRunParams& run) {
  (void)argument;
  (void)run;
  switch (code) {
    case 0: return "";
    case leTxdError: return "TxD error";
    default:
      if (IsCanLinkError(code)) return CanLinkErrorText(code, argument, run);
      return "adapter error " + std::to_string(code);
  }
}
