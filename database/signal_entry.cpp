#include "signal_entry.h"

#include <algorithm>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <limits>

#include "quoted_text.h"
#include "signal_codec.h"

namespace {

std::string WithUnit(const TDbcSignal& s, const std::string& number) {
  return s.Unit.empty() ? number : number + " " + EscapedText(s.Unit);
}

std::string RangeText(const TDbcSignal& s) {
  return WithUnit(s, NumberText(s.Min) + " to " + NumberText(s.Max));
}

// Equal up to the noise of the arithmetic that made them.
bool Near(double a, double b) { return std::fabs(a - b) <= 1e-9 * std::max({1.0, std::fabs(a), std::fabs(b)}); }

bool InRange(const TDbcSignal& s, double physical) {
  if (!s.HasRange()) return true;
  return (physical >= s.Min || Near(physical, s.Min)) && (physical <= s.Max || Near(physical, s.Max));
}

// Digits after the point that a number needs: 0.05 -> 2, 1e-05 -> 5, 20 -> 0.
int DecimalsOf(double value) {
  const std::string text = NumberText(value);
  const std::size_t e = text.find('e');
  const std::string mantissa = text.substr(0, e);
  const std::size_t point = mantissa.find('.');
  int decimals = point == std::string::npos ? 0 : static_cast<int>(mantissa.size() - point - 1);
  if (e != std::string::npos) decimals -= std::stoi(text.substr(e + 1));
  return std::clamp(decimals, 0, 17);
}

TSignalEntry Refused(std::string error) {
  TSignalEntry entry;
  entry.Error = std::move(error);
  return entry;
}

TSignalEntry Taken(const TDbcSignal& s, uint64_t bits, double given) {
  TSignalEntry entry;
  entry.Ok = true;
  entry.Bits = bits;
  entry.Physical = PhysicalOf(s, bits);
  entry.Rounded = !Near(entry.Physical, given);
  return entry;
}

}  // namespace

double LeastRaw(const TDbcSignal& s) {
  if (s.ValueType == TSignalValueType::Float) return -std::numeric_limits<float>::max();
  if (s.ValueType == TSignalValueType::Double) return -std::numeric_limits<double>::max();
  return s.Signed ? -std::ldexp(1.0, static_cast<int>(s.Length) - 1) : 0.0;
}

double GreatestRaw(const TDbcSignal& s) {
  if (s.ValueType == TSignalValueType::Float) return std::numeric_limits<float>::max();
  if (s.ValueType == TSignalValueType::Double) return std::numeric_limits<double>::max();
  return std::ldexp(1.0, static_cast<int>(s.Length) - (s.Signed ? 1 : 0)) - 1.0;
}

std::optional<uint64_t> BitsOfRaw(const TDbcSignal& s, double raw) {
  if (!std::isfinite(raw) || s.Length == 0 || s.Length > 64) return std::nullopt;
  if (s.ValueType == TSignalValueType::Float) {
    if (std::fabs(raw) > std::numeric_limits<float>::max()) return std::nullopt;
    return std::bit_cast<uint32_t>(static_cast<float>(raw));
  }
  if (s.ValueType == TSignalValueType::Double) return std::bit_cast<uint64_t>(raw);
  if (raw != std::floor(raw)) return std::nullopt;
  // Compared as powers of two, which doubles hold exactly at every width.
  const int width = static_cast<int>(s.Length);
  if (s.Signed) {
    if (raw < -std::ldexp(1.0, width - 1) || raw >= std::ldexp(1.0, width - 1)) return std::nullopt;
    return static_cast<uint64_t>(static_cast<int64_t>(raw)) & LowBits(s.Length);
  }
  if (raw < 0 || raw >= std::ldexp(1.0, width)) return std::nullopt;
  return static_cast<uint64_t>(raw);
}

TSignalEntry EntryOfPhysical(const TDbcSignal& s, double physical) {
  if (!s.Usable()) return Refused(s.Name + " cannot be set: " + s.Problem);
  if (!std::isfinite(physical)) return Refused(s.Name + " takes no infinite or undefined value");
  if (!InRange(s, physical))
    return Refused(WithUnit(s, NumberText(physical)) + " lies outside " + s.Name + "'s range " + RangeText(s));
  if (s.Factor == 0 || !std::isfinite(s.Factor))
    return Refused(s.Name + " has the factor " + NumberText(s.Factor) + ": no raw value stands for another value");
  const double raw = (physical - s.Offset) / s.Factor;
  const std::string representable = WithUnit(s, NumberText(physical)) + " is not representable in " + s.Name;
  if (s.ValueType != TSignalValueType::Integer) {
    const auto bits = BitsOfRaw(s, raw);
    if (!bits)
      return Refused(representable + "'s " + (s.ValueType == TSignalValueType::Float ? "32-bit float" : "64-bit double"));
    return Taken(s, *bits, physical);
  }
  double nearest = std::round(raw);
  const auto physicalOf = [&](double r) { return r * s.Factor + s.Offset; };
  // Rounding may step just outside the range: one raw step back inside, if
  // there is one near enough.
  if (!InRange(s, physicalOf(nearest))) {
    const double inward = physicalOf(nearest) < s.Min ? (s.Factor > 0 ? 1 : -1) : (s.Factor > 0 ? -1 : 1);
    nearest += inward;
    if (!InRange(s, physicalOf(nearest)))
      return Refused("no raw value of " + s.Name + " stands for a value near " + WithUnit(s, NumberText(physical)) +
                     " within its range " + RangeText(s));
  }
  const auto bits = BitsOfRaw(s, nearest);
  if (!bits) {
    const double least = LeastRaw(s), greatest = GreatestRaw(s);
    const double low = std::min(physicalOf(least), physicalOf(greatest));
    const double high = std::max(physicalOf(least), physicalOf(greatest));
    return Refused(representable + "'s " + std::to_string(s.Length) + " bits: its raw value would be " +
                   NumberText(nearest) + ", and the raw values run from " + NumberText(least) + " to " +
                   NumberText(greatest) + " (" + WithUnit(s, PhysicalText(s, low) + " to " + PhysicalText(s, high)) + ")");
  }
  return Taken(s, *bits, physical);
}

TSignalEntry EntryOfText(const TDbcSignal& s, std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  std::string_view digits = text;
  if (!digits.empty() && digits.front() == '+') digits.remove_prefix(1);
  double number = 0;
  const auto [end, err] = std::from_chars(digits.data(), digits.data() + digits.size(), number);
  if (!digits.empty() && err == std::errc() && end == digits.data() + digits.size()) return EntryOfPhysical(s, number);
  if (!s.Usable()) return Refused(s.Name + " cannot be set: " + s.Problem);
  std::string names;
  for (const auto& [raw, name] : s.Values) {
    if (name == text) {
      const auto bits = BitsOfTableValue(s, raw);
      if (!bits) return Refused(s.Name + "'s value " + name + " (raw " + std::to_string(raw) + ") does not fit its bits");
      return Taken(s, *bits, PhysicalOf(s, *bits));
    }
    names += (names.empty() ? "" : ", ") + EscapedText(name);
  }
  if (names.empty()) return Refused(QuotedText(text) + " is not a number, and " + s.Name + " has no named values");
  return Refused(QuotedText(text) + " is neither a number nor a value of " + s.Name + " (" + names + ")");
}

std::string PhysicalText(const TDbcSignal& s, double physical) {
  if (s.ValueType != TSignalValueType::Integer || !std::isfinite(physical) || std::fabs(physical) >= 1e15)
    return NumberText(physical);
  char text[64];
  std::snprintf(text, sizeof text, "%.*f", std::max(DecimalsOf(s.Factor), DecimalsOf(s.Offset)), physical);
  std::string shown = text;
  if (shown[0] == '-' && shown.find_first_not_of("-0.") == std::string::npos) shown.erase(0, 1);  // no "-0.0"
  return shown;
}
