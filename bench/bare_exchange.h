#pragma once
// The floor under the throughput figures: the same emulated adapter and
// serial port layer, driven by the least a program can do (write a CAN
// frame command, read its echo back in whole reads, repeat), with no
// worker, scheduler or per-byte reads.  What the worker loses beyond this
// is its own; what this loses against the line is the machine's.

#include <cstdint>

#include "link_block.h"

struct TBareExchange {
  double PerSecond = 0;  // frames of 8 data bytes
  double LongestUs = 0;  // the slowest single exchange: the machine's own stalls
};

// The adapter kind (ak...) says what the exchange is: a command 60h and
// its echo, or an slcan frame line and its z.
TBareExchange MeasureBareExchange(bool lineModel, double seconds, uint8_t kind = akOstrik);
