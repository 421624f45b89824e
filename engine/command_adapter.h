#pragma once
// The serial command adapters, Ostrik and Varnel: every step is a command
// frame over the serial line that the adapter echoes (command_exchange.cpp,
// adapter_sequence.cpp, bit_timing.cpp, serial_link.cpp).

#include <memory>

#include "adapter_driver.h"

std::unique_ptr<TAdapterDriver> MakeCommandAdapter(TC1& worker);

// Their serial line: 833333 baud, DTR and RTS low until the bring-up
// drives them.
inline constexpr uint32_t kCommandLineBaud = 833333;
