#include "can_link_error.h"

#include "can_error_frame.h"

namespace {

std::string Rate(uint32_t bitRate) { return std::to_string(bitRate) + " b/s"; }

}  // namespace

bool IsCanLinkError(uint32_t code) { return code >= leCanNoStack && code <= leCanNoFd; }

std::string CanFdCommand(const std::string& name, bool controller, bool up, uint32_t bitRate, uint32_t dataBitRate) {
  if (!controller) return "ip link set " + name + " mtu 72";
  return (up ? "ip link set " + name + " down; " : "") + "ip link set " + name + " up type can bitrate " +
         std::to_string(bitRate) + " dbitrate " + std::to_string(dataBitRate != 0 ? dataBitRate : kUsualDataBitRate) +
         " fd on";
}

std::string CanLinkErrorText(uint32_t code, uint32_t argument, const TRunParams& run) {
  const std::string& name = run.PortName;
  switch (code) {
    case leCanNoStack: return "no SocketCAN in this kernel (modprobe can-raw)";
    case leCanDown: return name + " is down";
    case leCanNeedsSetup:
      if (argument != 0 && run.CanBaud == 0)
        return name + " is down, and the run gives no bit rate; as root: ip link set " + name +
               " up type can bitrate RATE";
      return name + " is down; as root: ip link set " + name + " up" +
             (argument != 0 ? " type can bitrate " + std::to_string(run.CanBaud) : "");
    case leCanOtherRate: return name + " runs at " + Rate(argument) + ", the template at " + Rate(run.CanBaud);
    case leCanBusOff: return name + " is bus-off; as root: ip link set " + name + " type can restart";
    case leCanSetupRefused:
      return name + " did not take " + Rate(run.CanBaud) +
             (run.DataBaud != 0 ? " with a data phase at " + Rate(run.DataBaud) : "");
    case leCanErrorFrame: return name + ": " + ErrorProblemsText(argument);
    case leCanQueueFull: return name + ": transmit queue full";
    case leCanNotConfirmed: return name + ": frame not confirmed";
    case leCanFdOff:
      return name + " runs with CAN FD off; as root: " + CanFdCommand(name, true, true, run.CanBaud, run.DataBaud);
    case leCanOtherDataRate:
      return name + "'s data phase runs at " + Rate(argument) + ", the run asks for " + Rate(run.DataBaud);
    case leCanNoFd:
      return name + " carries classic frames only (MTU 16): no CAN FD frame goes; as root: " +
             CanFdCommand(name, argument != 0, true, run.CanBaud, run.DataBaud);
    default: return "";
  }
}
