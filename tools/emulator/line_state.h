#pragma once
// The settings the program gave the serial line, read from the emulator's
// side of the pseudo-terminal.

#include <cstdint>
#include <optional>

struct TLineState {
  uint32_t Baud = 0;
  // Raw 8-bit transfer: no canonical input, echo, signals, character
  // mapping, output processing, parity or flow control; 8 data bits.
  bool Raw = false;
  // Input is echoed back: whatever the emulator wrote would come back to it
  // (the terminal's own discipline, with ECHO on).
  bool Echoes = false;
};

// The slave side's settings, through the master; nullopt if they cannot be
// read.  With the slave's own descriptor, also its line discipline.
std::optional<TLineState> ReadLineState(int masterFd, int slaveFd = -1);
