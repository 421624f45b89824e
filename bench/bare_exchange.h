#pragma once
// The floor under the throughput figures: the same emulated adapter and
// serial port layer, driven by the least a program can do (write a CAN
// frame command, read its echo back in whole reads, repeat), with no
// worker, scheduler or per-byte reads.  What the worker loses beyond this
// is its own; what this loses against the line is the machine's.

// Frames per second of 8 data bytes over `seconds`.
double BareExchangeRate(bool lineModel, double seconds);
