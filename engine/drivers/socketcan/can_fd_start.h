#pragma once
// Whether a run with an enabled CAN FD frame may start on a SocketCAN
// interface: decided at Start, before anything is sent, from the link as
// the kernel has it now.  The frames' socket would refuse every FD frame
// on an interface of the classic MTU, and a controller this run sets up
// takes FD only with a data bit rate.

#include <cstdint>
#include <string>

#include "can_link.h"

// Why the run cannot start, as a clause naming `frame` (the first enabled
// FD frame, such as "the frame with identifier 1A0h") and the commands
// that mend it; "" when it can.  mayConfigure: this run may set a down
// controller up itself (CAP_NET_ADMIN).
std::string FdLinkRefusal(const std::string& name, const TCanLink& link, bool mayConfigure, const std::string& frame,
                          uint32_t bitRate, uint32_t dataBitRate);

// The same for the interface as it is now; "" also when there is no such
// interface yet (the run waits for it).
std::string CanFdStartRefusal(const std::string& name, const std::string& frame, uint32_t bitRate,
                              uint32_t dataBitRate);
