#pragma once
// A bit rate worked out from a frame's bits and duration, as a recorder
// gives them, named as the CAN bit rate it stands for.

#include <cstdint>
#include <optional>

// The standard CAN rate that rate (bit/s) lies within 5 % of (stuff bits
// and the end of frame are counted in a duration and not always in the
// bits, or the other way round); nullopt when it is near none.
std::optional<uint32_t> StandardRateNear(double rate);
