#include "adapter_kinds.h"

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

}  // namespace

std::string KindName(uint8_t kind) {
  switch (kind) {
    case akVarnel: return "Varnel";
    case akSlcan: return "slcan";
    default: return "Ostrik";
  }
}

std::string KindBitRateRefusal(uint8_t kind, int64_t bitRate) {
  if (kind == akSlcan) return SlcanRefusal(bitRate);
  return AdapterBitRate(static_cast<uint32_t>(bitRate)) ? "" : BitRateRefusal(bitRate);
}

std::string KindBitRateNote(uint8_t kind, uint32_t bitRate) {
  return kind == akSlcan ? "" : BitRateNote(bitRate);
}

std::string KindBitRateHint(uint8_t kind) {
  if (kind == akSlcan) return "The CAN bit rate in bit/s: " + SlcanRateList() + ".";
  return "The CAN bit rate in bit/s: " + std::to_string(kMaxBitRate) + " divided by a whole number, " +
         std::to_string(kMinBitRate) + " to " + std::to_string(kMaxBitRate) + ".";
}

std::string KindSentMeaning(uint8_t kind) {
  if (kind == akSlcan)
    return "Sent: frames the adapter accepted (it answered z or CR), or, from an adapter that answers no frame, "
           "frames written to it. No slcan adapter reports that the bus acknowledged a frame; one it refused "
           "(BEL) is not counted.";
  return "Sent: frames the adapter echoed.";
}
