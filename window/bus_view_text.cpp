#include "bus_view_text.h"

#include <cstdio>
#include <ctime>

#include "bus_status.h"
#include "bus_table.h"
#include "can_id.h"

namespace {

std::string Printed(const char* format, auto... values) {
  char text[64];
  std::snprintf(text, sizeof text, format, values...);
  return text;
}

// Seconds and a fraction of at least 0 for a signed span.
std::string Seconds(int64_t ns) {
  const char* sign = ns < 0 ? "-" : "";
  const uint64_t magnitude = ns < 0 ? static_cast<uint64_t>(-(ns + 1)) + 1 : static_cast<uint64_t>(ns);
  return Printed("%s%llu.%06llu", sign, static_cast<unsigned long long>(magnitude / 1000000000),
                 static_cast<unsigned long long>(magnitude % 1000000000 / 1000));
}

}  // namespace

std::string BusIdText(const TBusFrame& frame) {
  if (frame.Marks & kBusError) return "error";
  const uint32_t id = frame.Frame.CanId;
  return IsExtendedId(id) ? Printed("%08X", id & 0x1FFFFFFFu) : Printed("%03X", id & 0x7FFu);
}

std::string BusDirectionText(const TBusFrame& frame) {
  if (frame.Direction == TBusDirection::Tx) return "Tx";
  return (frame.Marks & kBusLocal) ? "Rx local" : "Rx";
}

std::string BusKindText(const TBusFrame& frame) {
  std::string kind(BusKindName(KindOf(frame)));
  if (frame.Frame.Fd && (frame.Marks & kBusEsi)) kind += " ESI";
  return kind;
}

std::string BusDataText(const TBusFrame& frame) {
  if (frame.Marks & kBusError) return ErrorClassesText(frame.ErrorClass);
  if (frame.Marks & kBusRemote) return "";
  std::string text;
  const unsigned length = frame.Frame.Length < kMaxFdLength ? frame.Frame.Length : kMaxFdLength;
  for (unsigned i = 0; i < length; ++i) {
    if (i != 0) text += ' ';
    text += Printed("%02X", frame.Frame.Data[i]);
  }
  return text;
}

std::string BusLengthText(const TBusFrame& frame) {
  if (frame.Marks & kBusError) return "";
  return std::to_string(frame.Frame.Length);
}

std::string ErrorClassesText(uint32_t classes) {
  std::string text;
  for (int c = 0; c < kErrorClasses; ++c)
    if ((classes >> c) & 1u) text += (text.empty() ? "" : ", ") + std::string(ErrorClassName(c));
  return text.empty() ? "no class" : text;
}

std::string PeriodText(int64_t ns) {
  if (ns < 0) return "";
  return Printed("%.2f", static_cast<double>(ns) / 1e6);
}

std::string AgoText(int64_t ns) {
  if (ns < 0) ns = 0;
  if (ns < 1000000000) return Printed("%lld ms", static_cast<long long>(ns / 1000000));
  if (ns < 100000000000) return Printed("%.1f s", static_cast<double>(ns) / 1e9);
  return Printed("%lld s", static_cast<long long>(ns / 1000000000));
}

std::string TraceTimeText(TTraceTime form, int64_t ns, std::optional<int64_t> startNs,
                          std::optional<int64_t> beforeNs) {
  switch (form) {
    case TTraceTime::SinceStart: return Seconds(ns - startNs.value_or(ns));
    case TTraceTime::SinceBefore: return beforeNs ? Seconds(ns - *beforeNs) : "";
    case TTraceTime::Absolute: break;
  }
  // Floor division, as for any moment before 1970.
  const int64_t seconds = ns >= 0 ? ns / 1000000000 : -((-ns + 999999999) / 1000000000);
  const time_t whole = static_cast<time_t>(seconds);
  tm local{};
  localtime_r(&whole, &local);
  return Printed("%02d:%02d:%02d.%06lld", local.tm_hour, local.tm_min, local.tm_sec,
                 static_cast<long long>((ns - seconds * 1000000000) / 1000));
}
