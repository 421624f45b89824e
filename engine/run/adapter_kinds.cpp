#include "adapter_kinds.h"

#include <cstdio>

#include "bit_timing.h"
#include "link_block.h"
#include "slcan_protocol.h"

namespace {

constexpr uint32_t kAmbiguousS7Rate = 750000;

std::string SlcanRateList() {
  std::string list;
  for (std::size_t i = 0; i < kSlcanBitRates.size(); ++i) {
    if (i != 0) list += i + 1 == kSlcanBitRates.size() ? " and " : ", ";
    list += std::to_string(kSlcanBitRates[i]);
  }
  return list + " b/s (S0 to S8)";
}

std::string SlcanRefusal(int64_t bitRate) {
  if (bitRate >= 0 && bitRate <= UINT32_MAX && SlcanRateDigit(static_cast<uint32_t>(bitRate))) return "";
  std::string text = "the CAN bit rate " + std::to_string(bitRate) +
                     " b/s is none of those slcan adapters take, " + SlcanRateList();
  if (bitRate == kAmbiguousS7Rate)
    text += "; S7 is 800000 b/s by the protocol's definition, though some firmwares run 750000 b/s for it: "
            "for such an adapter set 800000";
  return text;
}

std::string InterfaceRefusal(int64_t bitRate) {
  if (bitRate >= kMinInterfaceBitRate && bitRate <= kMaxInterfaceBitRate) return "";
  return "the CAN bit rate " + std::to_string(bitRate) + " b/s is outside what a CAN interface takes, " +
         std::to_string(kMinInterfaceBitRate) + " to " + std::to_string(kMaxInterfaceBitRate) + " b/s";
}

}  // namespace

std::string KindName(uint8_t kind) {
  switch (kind) {
    case akVarnel: return "Varnel";
    case akSlcan: return "slcan";
    case akSocketCan: return "SocketCAN";
    default: return "Ostrik";
  }
}

std::string KindBitRateRefusal(uint8_t kind, int64_t bitRate) {
  if (kind == akSlcan) return SlcanRefusal(bitRate);
  if (kind == akSocketCan) return InterfaceRefusal(bitRate);
  return AdapterBitRate(static_cast<uint32_t>(bitRate)) ? "" : BitRateRefusal(bitRate);
}

std::string KindBitRateNote(uint8_t kind, uint32_t bitRate) {
  // slcan's S codes and a CAN interface's controller run at the rate asked
  // for, or refuse it.
  return kind == akSlcan || kind == akSocketCan ? "" : BitRateNote(bitRate);
}

std::string KindBitRateHint(uint8_t kind) {
  if (kind == akSlcan) return "The CAN bit rate in bit/s: " + SlcanRateList() + ".";
  if (kind == akSocketCan)
    return "The CAN bit rate in bit/s: a CAN interface that is down is set to it, one that is up must run at it.";
  return "The CAN bit rate in bit/s: " + std::to_string(kMaxBitRate) + " divided by a whole number, " +
         std::to_string(kMinBitRate) + " to " + std::to_string(kMaxBitRate) + ".";
}

std::string KindSentMeaning(uint8_t kind) {
  if (kind == akSlcan)
    return "Sent: frames the adapter accepted (it answered z or CR), or, from an adapter that answers no frame, "
           "frames written to it. No slcan adapter reports that the bus acknowledged a frame; one it refused "
           "(BEL) is not counted.";
  if (kind == akSocketCan)
    return "Sent: frames the kernel confirmed as gone out on the interface (after the bus acknowledged them, "
           "for a controller that reports it).";
  return "Sent: frames the adapter echoed.";
}

bool KindCarriesFd(uint8_t kind) { return kind == akSocketCan; }

bool KindHears(uint8_t kind) { return kind == akSocketCan || kind == akSlcan; }

std::string KindFdRefusal(uint8_t kind, const std::string& frame) {
  if (KindCarriesFd(kind)) return "";
  return frame + " is a CAN FD frame, which " + (kind == akVarnel ? "a " : "an ") + KindName(kind) +
         " adapter cannot carry: FD frames go out only through a SocketCAN interface with CAN FD on (such as can0); "
         "choose one as the port, or untick the frame";
}

std::string FrameIdText(uint32_t canId) {
  constexpr uint32_t kExtended = 0x80000000u;
  char text[16];
  std::snprintf(text, sizeof text, "%X", static_cast<unsigned>(canId & ~kExtended));
  return "identifier " + std::string(text) + "h" + ((canId & kExtended) != 0 ? " (29-bit)" : "");
}
