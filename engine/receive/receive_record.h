#pragma once
// The record of what a run hears, beside the link block: shared by the
// window (or the command line) and the worker, and like the block it lives
// as long as the process.  The window says whether the next run receives;
// the worker says what the run's port can receive, and puts every frame
// seen on the bus, received or its own confirmed, into the ring, and what
// the port reports of the bus into the status.

#include <atomic>
#include <cstdint>

#include "bus_ring.h"
#include "bus_status.h"

enum class TReceiveAbility : uint8_t {
  NoRun = 0,      // no run has taken the record up yet
  Receiving = 1,  // the run's port hears the bus: its frames and its own
  Off = 2,        // the operator turned receiving off for the run
  SentOnly = 3,   // the kind has no receive (Ostrik, Varnel): its own frames only
};

struct TReceiveRecord {
  // Window side, read by the worker when it takes a run up.
  std::atomic<bool> Wanted{true};
  // The readers want the run's own confirmed frames too (a receive file, a
  // view with its Tx rows); without them only what the bus brings goes in,
  // which costs a run at period 0 nothing for each frame it sends.
  std::atomic<bool> WantedOwn{true};
  // Worker side: what the run under way hears.
  std::atomic<TReceiveAbility> Ability{TReceiveAbility::NoRun};
  TBusRing Ring;
  TBusStatus Status;
};
