#pragma once
// The bit rate a database gives its bus, where it gives one.  DBC files
// carry it as a network attribute: Vector's tools write "Baudrate" (and
// "BaudrateCANFD" for the data phase of CAN FD), others "BaudRate",
// "Bitrate" or "BusSpeed".  Names are compared without case, '_' and
// blanks.  The value is in bit/s; one of 1000 or less is taken for kbit/s
// (no CAN bus runs at 1 kbit/s, and "500" is a common way of writing
// 500 kbit/s).  A value given as text is read as a number.  The network's
// own value comes before the definition's default, and the default counts
// too, with the word "default" in its account: many databases carry the
// default of a template they were made from.

#include <optional>
#include <string>

#include "dbc_model.h"

struct TBusBitRate {
  std::optional<double> Rate;  // bit/s
  std::string From;            // "its attribute Baudrate 500000", "the default of its attribute Baudrate, 500000"
  std::string Problem;         // an attribute that is there but no number: why it was not taken
};

// The arbitration phase's rate (classic CAN, and CAN FD's nominal rate).
TBusBitRate BusBitRate(const TDbcDatabase& db);

// CAN FD's data phase.
TBusBitRate BusDataBitRate(const TDbcDatabase& db);
