#pragma once
// One frame as seen on the bus: received from another node, or one of the
// run's own, confirmed; with the marks a port reports beside the frame
// and the moment it was on the bus.  Received frames, the run's own sent
// ones and the controller's error frames all travel in this one form, from
// the driver that read them to the views, files and logs that show them.

#include <cstdint>
#include <ctime>
#include <type_traits>

#include "can_frame.h"

// Rx: another node's frame (or another program's on this machine: see
// kBusLocal); Tx: the run's own, confirmed by the adapter or the kernel.
enum class TBusDirection : uint8_t { Rx = 0, Tx = 1 };

// What a port says of a frame beyond its identifier, data and FD flags.
// kBusEsi: a CAN FD frame whose sender was error passive.
inline constexpr uint8_t kBusEsi = 0x01;
// kBusRemote: a classic remote frame; Length is the DLC it asks for, and
// it carries no data.
inline constexpr uint8_t kBusRemote = 0x02;
// kBusError: an error frame of the controller; ErrorClass says what.
inline constexpr uint8_t kBusError = 0x04;
// kBusLocal: received, but sent by another program of this machine (the
// kernel tells), not by a node on the wire.
inline constexpr uint8_t kBusLocal = 0x08;
// kBusStamped: WallNs is the kernel's or the adapter's time stamp of the
// frame; without it, the host's time of reading it.
inline constexpr uint8_t kBusStamped = 0x10;

struct TBusFrame {
  TCanFrame Frame;  // identifier (bit 31: 29-bit), length, FD and BRS, data
  TBusDirection Direction = TBusDirection::Rx;
  uint8_t Marks = 0;        // kBus...
  uint32_t ErrorClass = 0;  // an error frame's classes: the CAN_ERR_* bits of its identifier
  int64_t WallNs = 0;       // CLOCK_REALTIME in nanoseconds
};

// Copied word by word through the ring between the threads.
static_assert(std::is_trivially_copyable_v<TBusFrame>);

// The wall clock now, for a frame whose port gives no time stamp of its own.
inline int64_t WallNowNs() {
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  return int64_t{now.tv_sec} * 1000000000LL + now.tv_nsec;
}
