#pragma once
// The texts of the bus view's cells, as plain text so that they can be
// checked without a display: a frame's identifier, direction, kind, length
// and data; periods, how long ago a frame was seen, and the trace's three
// forms of time.

#include <cstdint>
#include <optional>
#include <string>

#include "bus_frame.h"

// "123", "18FEF100": three hexadecimal digits for an 11-bit identifier and
// eight for a 29-bit one, as candump writes them and its filters take
// them; "error" for an error frame.
std::string BusIdText(const TBusFrame& frame);
// "Rx", "Tx"; "Rx local" for another program's frame of this machine.
std::string BusDirectionText(const TBusFrame& frame);
// "classic", "FD", "FD+BRS", "remote", "error"; " ESI" after an FD frame's
// whose sender was error passive.
std::string BusKindText(const TBusFrame& frame);
// The data bytes, two hexadecimal digits each with a blank between; for a
// remote frame "", for an error frame its classes ("no-ack, bus-off").
std::string BusDataText(const TBusFrame& frame);
// The length: the data bytes, a remote frame's length code.
std::string BusLengthText(const TBusFrame& frame);
// "no-ack, bus-off": the classes of an error frame (bit n: class n).
std::string ErrorClassesText(uint32_t classes);

// A period in milliseconds, "10.02"; "" for none (-1).
std::string PeriodText(int64_t ns);
// How long ago: "35 ms" below a second, then "4.2 s", "125 s".
std::string AgoText(int64_t ns);

enum class TTraceTime : uint8_t {
  Absolute,    // the time of day: "14:03:07.123456"
  SinceStart,  // seconds since the trace's first frame: "12.345678"
  SinceBefore, // seconds since the frame shown before it: "0.010012"
};
// The frame's time in the form asked; "" for SinceBefore without a frame
// before it.
std::string TraceTimeText(TTraceTime form, int64_t ns, std::optional<int64_t> startNs,
                          std::optional<int64_t> beforeNs);
