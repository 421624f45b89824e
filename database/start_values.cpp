#include "start_values.h"

#include <algorithm>
#include <charconv>
#include <cmath>

#include "dbc_attributes.h"
#include "multiplexing.h"
#include "quoted_text.h"
#include "signal_codec.h"
#include "signal_entry.h"

namespace {

constexpr const char* kStart = "GenSigStartValue";

bool InRange(const TDbcSignal& s, double physical) {
  return !s.HasRange() || (physical >= s.Min && physical <= s.Max);
}

std::string Physical(const TDbcSignal& s, double physical) {
  return PhysicalText(s, physical) + (s.Unit.empty() ? "" : " " + EscapedText(s.Unit));
}

std::string Range(const TDbcSignal& s) {
  return NumberText(s.Min) + " to " + NumberText(s.Max) + (s.Unit.empty() ? "" : " " + EscapedText(s.Unit));
}

// The raw bits for a whole number written in the file, exact at every
// width: "-1", "18446744073709551615".
std::optional<uint64_t> ExactBits(const TDbcSignal& s, const std::string& text) {
  if (s.ValueType != TSignalValueType::Integer) return std::nullopt;
  const char* first = text.data();
  const char* last = text.data() + text.size();
  if (first != last && *first == '-') {
    int64_t value = 0;
    const auto [end, err] = std::from_chars(first, last, value);
    if (err != std::errc() || end != last) return std::nullopt;
    return BitsOfTableValue(s, value);
  }
  uint64_t value = 0;
  const auto [end, err] = std::from_chars(first, last, value);
  if (err != std::errc() || end != last) return std::nullopt;
  if (s.Signed && value > static_cast<uint64_t>(INT64_MAX)) return std::nullopt;
  if (!s.Signed && s.Length < 64 && (value >> s.Length) != 0) return std::nullopt;
  return value & LowBits(s.Length);
}

// The bits of the raw value the field holds nearest to `raw`.
uint64_t NearestBits(const TDbcSignal& s, double raw) {
  if (s.ValueType == TSignalValueType::Integer) raw = std::round(raw);
  raw = std::clamp(raw, LeastRaw(s), GreatestRaw(s));
  // The greatest raw value of a wide field is no double: one below it is.
  if (auto bits = BitsOfRaw(s, raw)) return *bits;
  return BitsOfRaw(s, std::nextafter(raw, 0.0)).value_or(0);
}

// The raw value nearest to `raw` whose physical value lies in the range.
double NearestInside(const TDbcSignal& s, double raw) {
  double low = (s.Min - s.Offset) / s.Factor, high = (s.Max - s.Offset) / s.Factor;
  if (low > high) std::swap(low, high);
  if (s.ValueType == TSignalValueType::Integer) {
    low = std::ceil(low - 1e-9);
    high = std::floor(high + 1e-9);
  }
  return std::clamp(raw, low, std::max(low, high));
}

}  // namespace

TStartValue StartValueOf(const TDbcDatabase& db, const TDbcSignal& s) {
  TStartValue start;
  const bool own = HasOwn(s.Attributes, kStart);
  const auto value = SignalAttribute(db, s, kStart);
  double raw = 0;
  std::string from = "no " + std::string(kStart);
  if (value) {
    double number = value->Number;
    if (value->IsText) {
      const auto [end, err] = std::from_chars(value->Text.data(), value->Text.data() + value->Text.size(), number);
      if (err != std::errc() || end != value->Text.data() + value->Text.size()) {
        start.Note =
            "its " + std::string(kStart) + " " + QuotedText(value->Text) + " is no number: raw 0 taken instead";
        number = 0;
      }
    }
    raw = number;
    from = own ? "its " + std::string(kStart) + " " + NumberText(raw)
               : "the default " + std::string(kStart) + " " + NumberText(raw);
    if (own && start.Note.empty()) {
      const auto exact = ExactBits(s, value->Text);
      const auto bits = exact ? exact : BitsOfRaw(s, raw);
      if (bits) {
        start.Bits = *bits;
        if (!InRange(s, PhysicalOf(s, *bits)))
          start.Note = from + " stands for " + Physical(s, PhysicalOf(s, *bits)) + ", outside its range " + Range(s) +
                       ": sent as the database gives it";
        return start;
      }
      start.Bits = NearestBits(s, raw);
      start.Note = from + " does not fit its " + std::to_string(s.Length) + "-bit field: raw " +
                   RawText(s, start.Bits) + " taken, the nearest it holds";
      return start;
    }
  }
  start.Bits = NearestBits(s, raw);
  const double physical = PhysicalOf(s, start.Bits);
  if (InRange(s, physical) || s.Factor == 0 || !std::isfinite(s.Factor)) return start;
  start.Bits = NearestBits(s, NearestInside(s, raw));
  start.Note = (from.rfind("no ", 0) == 0 ? "no " + std::string(kStart) + ": raw 0" : from) + " stands for " +
               Physical(s, physical) + ", outside its range " + Range(s) + ": raw " + RawText(s, start.Bits) + " (" + Physical(s, PhysicalOf(s, start.Bits)) +
               ") taken, the nearest inside";
  return start;
}

std::vector<uint8_t> StartData(const TDbcDatabase& db, const TDbcMessage& m, std::vector<std::string>& notes) {
  std::vector<uint8_t> data(m.Length, 0);
  std::vector<bool> written(m.Signals.size(), false);
  // Level by level: first what no multiplexor switches, then in each pass
  // the signals whose multiplexor is written and selects them, so that a
  // multiplexed signal never goes in by the 0 its multiplexor had before.
  for (bool more = true; more;) {
    more = false;
    const std::vector<bool> active = ActiveSignals(m, data.data(), data.size());
    const std::vector<bool> before = written;
    for (std::size_t i = 0; i < m.Signals.size(); ++i) {
      const TDbcSignal& s = m.Signals[i];
      const bool ready = s.MultiplexorIndex < 0 || before[static_cast<std::size_t>(s.MultiplexorIndex)];
      if (!active[i] || written[i] || !ready) continue;
      const TStartValue start = StartValueOf(db, s);
      WriteSignalBits(s, start.Bits, data.data(), data.size());
      written[i] = more = true;
      if (!start.Note.empty()) notes.push_back("signal " + s.Name + ": " + start.Note);
    }
  }
  for (const auto& s : m.Signals)
    if (!s.Usable()) notes.push_back("signal " + s.Name + " is left out: " + s.Problem);
  return data;
}
