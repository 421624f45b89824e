#pragma once
// A frame read from a CAN_RAW socket as the bus view carries it: whose it
// was by the kernel's flags (MSG_CONFIRM: this socket's own, sent;
// MSG_DONTROUTE: another program's on this machine; neither: another
// node's), its kind and marks, and when it was on the bus.  And what the
// controller's error frames tell of its state and error counters.

#include <linux/can.h>

#include <cstdint>
#include <optional>

#include "bus_frame.h"
#include "bus_status.h"
#include "can_socket.h"

// The frame with the kernel's flags and time stamp (0: none; then the
// host's time now).
TBusFrame BusFrameOf(const TRawFrame& raw, int flags, int64_t stampNs);

// An error frame of the controller: its classes and its eight bytes.
TBusFrame ErrorBusFrameOf(const can_frame& frame, int64_t stampNs);

// The controller's state as an error frame reports it, if it does.
std::optional<TControllerState> StateOfErrorFrame(const can_frame& frame);

// The state as the kernel's link reports it (CAN_STATE_...).
TControllerState StateOfLink(uint32_t canState);
