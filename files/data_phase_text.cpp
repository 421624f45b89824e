#include "data_phase_text.h"

#include "number_text.h"
#include "quoted_text.h"

namespace {

std::optional<uint32_t> WholeIn(std::string_view text, uint32_t low, uint32_t high) {
  const std::optional<int32_t> value = ParseWholeNumber(text);
  if (!value || *value < 0 || static_cast<uint32_t>(*value) < low || static_cast<uint32_t>(*value) > high)
    return std::nullopt;
  return static_cast<uint32_t>(*value);
}

std::string OutOfRange(std::string_view text, const std::string& what) {
  if (!ParseWholeNumber(text)) return NotAnIntegerText(text);
  return "'" + EscapedText(text) + "' is not a valid " + what + ".";
}

}  // namespace

std::optional<uint32_t> ParseDataBitRate(std::string_view text) { return WholeIn(text, 0, kMaxDataBitRate); }

std::optional<uint32_t> ParseDataSamplePoint(std::string_view text) {
  return WholeIn(text, kMinDataSamplePoint, kMaxDataSamplePoint);
}

std::string NotADataBitRateText(std::string_view text) {
  return OutOfRange(text, "data bit rate: a whole number of bit/s up to " + std::to_string(kMaxDataBitRate) +
                              ", 0 for none");
}

std::string NotADataSamplePointText(std::string_view text) {
  return OutOfRange(text, "data sample point: a whole number of percent from " +
                              std::to_string(kMinDataSamplePoint) + " to " + std::to_string(kMaxDataSamplePoint));
}
