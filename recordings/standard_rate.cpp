#include "standard_rate.h"

#include <cmath>

namespace {

// The CAN bit rates recorders run at.
constexpr uint32_t kStandardRates[] = {10000,  20000,  33333,  50000,  62500,  83333, 100000,
                                       125000, 250000, 500000, 800000, 1000000};

}  // namespace

std::optional<uint32_t> StandardRateNear(double rate) {
  for (uint32_t standard : kStandardRates)
    if (std::fabs(rate - standard) <= standard * 0.05) return standard;
  return std::nullopt;
}
