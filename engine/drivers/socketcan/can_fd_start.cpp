#include "can_fd_start.h"

#include "can_link_error.h"

std::string FdLinkRefusal(const std::string& name, const TCanLink& link, bool mayConfigure, const std::string& frame,
                          uint32_t bitRate, uint32_t dataBitRate) {
  const std::string clause = frame + " is a CAN FD frame, and " + name;
  // Down and ours to set up: FD is turned on with the data phase's timing,
  // whatever the MTU is now.
  if (link.TakesBitTiming() && !link.Up && mayConfigure) {
    if (dataBitRate != 0) return "";
    return clause + " is down: the run sets it up for CAN FD only with the bit rate of the data phase; give it with "
                    "--data-bit-rate N (such as --data-bit-rate " + std::to_string(kUsualDataBitRate) +
                    ") or in the window's DATA box";
  }
  if (link.CarriesFd()) return "";
  return clause + " carries classic frames only (MTU 16); as root: " +
         CanFdCommand(name, link.TakesBitTiming(), link.Up, bitRate, dataBitRate);
}

std::string CanFdStartRefusal(const std::string& name, const std::string& frame, uint32_t bitRate,
                              uint32_t dataBitRate) {
  TCanLink link;
  if (ReadCanLink(name, link) != 0) return "";
  return FdLinkRefusal(name, link, MayConfigureLinks(), frame, bitRate, dataBitRate);
}
