#include "bus_bit_rate.h"

#include <charconv>
#include <cmath>
#include <initializer_list>
#include <string_view>

#include "dbc_attributes.h"
#include "quoted_text.h"

namespace {

std::string Squeezed(std::string_view name) {
  std::string out;
  for (const char c : name)
    if (c != '_' && c != ' ' && c != '\t') out += (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
  return out;
}

bool Named(std::string_view name, std::initializer_list<std::string_view> keys) {
  const std::string squeezed = Squeezed(name);
  for (const auto key : keys)
    if (squeezed == key) return true;
  return false;
}

std::optional<double> NumberOf(const TDbcValue& value) {
  if (!value.IsText) return value.Number;
  std::string_view text = value.Text;
  while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
  while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
  double number = 0;
  const auto [end, err] = std::from_chars(text.data(), text.data() + text.size(), number);
  if (err != std::errc() || end != text.data() + text.size() || text.empty()) return std::nullopt;
  return number;
}

TBusBitRate RateNamed(const TDbcDatabase& db, std::initializer_list<std::string_view> keys) {
  TBusBitRate rate;
  // The network's own value first, then a definition's default.
  std::string name;
  std::optional<TDbcValue> value;
  bool own = false;
  for (const auto& [n, v] : db.Attributes)
    if (!value && Named(n, keys)) {
      name = n;
      value = v;
      own = true;
    }
  for (const auto& def : db.AttributeDefs)
    if (!value && def.Object == TDbcObject::Network && def.Default && Named(def.Name, keys)) {
      name = def.Name;
      value = def.Default;
    }
  if (!value) return rate;
  const std::string shown = EscapedText(AttributeText(db, name, TDbcObject::Network, *value));
  const std::optional<double> number = NumberOf(*value);
  if (!number || !std::isfinite(*number) || *number <= 0) {
    rate.Problem = "its attribute " + name + " \"" + shown + "\" is no bit rate";
    return rate;
  }
  const bool kilo = *number <= 1000;
  rate.Rate = kilo ? *number * 1000 : *number;
  rate.From = (own ? "its attribute " + name + " " : "the default of its attribute " + name + ", ") + shown +
              (kilo ? " (taken for kbit/s)" : "");
  return rate;
}

}  // namespace

TBusBitRate BusBitRate(const TDbcDatabase& db) { return RateNamed(db, {"BAUDRATE", "BITRATE", "BUSSPEED"}); }

TBusBitRate BusDataBitRate(const TDbcDatabase& db) {
  return RateNamed(db, {"BAUDRATECANFD", "BITRATECANFD", "DATABAUDRATE", "DATABITRATE", "CANFDBAUDRATE", "FDBAUDRATE"});
}
