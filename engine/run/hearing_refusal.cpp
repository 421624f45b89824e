#include "hearing_refusal.h"

#include "adapter_kinds.h"
#include "link_block.h"

bool KindHearsBus(uint8_t kind) { return kind == akSlcan || kind == akSocketCan; }

std::string CannotHearText(uint8_t kind, bool receiving) {
  if (!KindHearsBus(kind))
    return std::string(kind == akVarnel ? "a " : "an ") + KindName(kind) +
           " adapter hears nothing of the bus: triggers, absences and frames that follow others need an slcan adapter "
           "or a SocketCAN interface (such as can0)";
  if (!receiving) return "receiving is turned off for this run, and with it triggers, absences and following";
  return "";
}

std::string HearingRefusal(uint8_t kind, bool receiving, const std::string& frame) {
  const std::string why = CannotHearText(kind, receiving);
  if (why.empty()) return "";
  return frame + " answers or follows what is heard on the bus, but " + why + "; choose such a port, or untick the frame";
}
