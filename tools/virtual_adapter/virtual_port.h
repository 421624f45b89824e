#pragma once
// The built-in virtual adapter: a port name that the port list offers
// beside the real serial devices.  A run that opens it starts the adapter
// emulator, of the kind chosen for the run, on a fresh pseudo-terminal and
// opens that through the real serial layer, so the whole serial path runs
// as with hardware; closing the port ends the emulator.  Every other name
// goes to the system's serial port unchanged.
//
// After the name, the emulator's own options may follow, for rehearsing an
// adapter's ways and faults from the window or the command line:
// "Virtual adapter --replies none", "Virtual adapter --bel-to O".  The kind
// is always the run's.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "emulator_options.h"
#include "link_block.h"
#include "receive_record.h"
#include "serial_port.h"
#include "trigger_record.h"

inline constexpr const char* kVirtualPortName = "Virtual adapter";

// How long the virtual adapter takes to answer each set-up command: well
// inside the program's 100 ms wait for a reply.
inline constexpr int kVirtualSetUpDelayMs = 60;

// What a port name asks of the virtual adapter; nullopt for a name that is
// not the virtual adapter's.  Error says what of the options did not read.
struct TVirtualAdapterAsk {
  TEmulatorOptions Options;
  std::string Error;
};
std::optional<TVirtualAdapterAsk> AskOfVirtualAdapter(const std::string& portName);

// A port for one attempt of a run with the given adapter kind (ak...).
std::unique_ptr<ISerialPort> MakeVirtualAwarePort(uint8_t adapterKind);

// Starts the program's worker on the block, as the window and the command
// line both do: a run reaches the virtual adapter by its name, of the
// run's own kind, and any other name through the system's serial port.
// The worker frees itself when it ends.  With a receive record, the runs
// put what they hear of the bus there; with a trigger record, its frames
// answer and follow what they hear (all live as long as the process).
void StartProgramWorker(TLinkBlock& block, TReceiveRecord* receive = nullptr, TTriggerRecord* triggers = nullptr);
