#pragma once
// Frames that answer, wait for a silence or follow another need a port
// that hears the bus: an slcan adapter or a SocketCAN interface, with
// receiving on.  Ostrik and Varnel adapters' command set has no receive.

#include <cstdint>
#include <string>

// Whether a run of the kind hears the bus.
bool KindHearsBus(uint8_t kind);

// Why a frame that needs to hear the bus (named by `frame`, as "the frame
// in row 3, identifier 1A0h") cannot go on this run, as a clause: the
// kind's, or receiving turned off; "" when it can.
std::string HearingRefusal(uint8_t kind, bool receiving, const std::string& frame);

// Why nothing can be heard on this run, for a control line that would need
// it; "" when something can.
std::string CannotHearText(uint8_t kind, bool receiving);
