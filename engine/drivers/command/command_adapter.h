#pragma once
// The serial command adapters, Ostrik and Varnel: every step is a command
// frame over the serial line that the adapter echoes (command_exchange.h,
// adapter_sequence.h, bit_timing_command.cpp).

#include <cstdint>
#include <memory>

#include "adapter_driver.h"
#include "adapter_sequence.h"
#include "driver_context.h"

std::unique_ptr<TAdapterDriver> MakeCommandAdapter(const TDriverContext& context);

