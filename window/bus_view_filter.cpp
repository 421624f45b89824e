#include "bus_view_filter.h"

#include <algorithm>
#include <cctype>

namespace {

bool HoldsIgnoringCase(std::string_view text, std::string_view part) {
  const auto lower = [](char c) { return static_cast<char>(std::tolower(static_cast<unsigned char>(c))); };
  return std::search(text.begin(), text.end(), part.begin(), part.end(),
                     [&](char a, char b) { return lower(a) == lower(b); }) != text.end();
}

}  // namespace

bool TBusViewFilter::Passes(const TBusFrame& frame, std::string_view messageName) const {
  if (Direction == TDirectionChoice::Rx && frame.Direction != TBusDirection::Rx) return false;
  if (Direction == TDirectionChoice::Tx && frame.Direction != TBusDirection::Tx) return false;
  if (!Name.empty() && !HoldsIgnoringCase(messageName, Name)) return false;
  return Ids.Passes(frame);
}
