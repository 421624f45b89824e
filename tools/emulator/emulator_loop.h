#pragma once
// The emulator's thread: reads commands from the pty master, records and
// checks them, and writes the replies and babble at their moments.  Returns
// when a stop is wanted or the line has been closed.

#include "emulator_state.h"

void RunEmulatorLoop(TEmulatorState& state);
