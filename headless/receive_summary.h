#pragma once
// What a run heard, told on standard error at its end: how many frames
// came from the bus, what of them was lost, then one tab-separated row per
// identifier received (the run's own frames are in the table of frames
// sent), the error frames by class, and the controller's state and error
// counters where the port tells them:
//   received 3 identifiers, 450 frames, none lost
//   id	kind	count	period_ms	min_ms	max_ms	message
//   123	classic	150	20.000	19.870	20.130	Engine
//   error frames: no-ack 2, bus-error 1
//   controller error-active, tx errors 0, rx errors 0

#include <string>
#include <vector>

#include "bus_status.h"
#include "bus_table.h"
#include "frame_decode.h"

struct TReceiveLosses {
  uint64_t Kernel = 0;  // dropped by the kernel for want of room
  uint64_t Ring = 0;    // overwritten before this program's reader came to them
  uint64_t Port = 0;    // lost at the port: an adapter's overruns, lines that were no frames
};

// frames: the data and remote frames received (the table may have had to
// leave some identifiers out); messages: the databases, if any.
std::vector<std::string> ReceiveSummary(const TBusTable& table, uint64_t frames, const TBusStatus& status,
                                        const TReceiveLosses& lost, const TMessageIndex* messages);

// "none lost", "12 lost (10 dropped by the kernel, 2 by this program's reader falling behind)";
// what the port lost besides as "3 at the port (overruns, lines that were no frames)".
std::string LossText(const TReceiveLosses& lost);
