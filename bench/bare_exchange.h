#pragma once
// The floor under the throughput figures: the same emulated adapter and
// serial port layer, driven by the least a program can do (write a CAN
// frame command, read its echo back in whole reads, repeat), with no
// worker, scheduler or per-byte reads.  What the worker loses beyond this
// is its own; what this loses against the line is the machine's.

struct TBareExchange {
  double PerSecond = 0;  // frames of 8 data bytes
  double LongestUs = 0;  // the slowest single exchange: the machine's own stalls
};

TBareExchange MeasureBareExchange(bool lineModel, double seconds);
