#pragma once
// The command adapters' bring-up and shut-down: fixed sequences of
// commands over the exchange.

#include <cstdint>

#include "command_exchange.h"

// The command adapters' serial line runs at 833333 baud outside the
// bring-up; DTR and RTS stay low until the bring-up drives them.
inline constexpr uint32_t kCommandLineBaud = 833333;

// Sets State to lsAdapterInit and runs the bring-up for the run's kind
// (Varnel's steps on top of Ostrik's); false when a required echo is
// missing, the line is gone or the run is no longer requested.
bool RunBringUpSteps(TCommandExchange& exchange);
// Puts the adapter back to rest; run even after a failed bring-up.
void RunShutDownSteps(TCommandExchange& exchange);
