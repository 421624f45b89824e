#pragma once
// The bus view's status line and the line above its table, as plain text:
// what was received and sent and at what rate, the bus load, error frames
// by class, the controller's state and error counters where the port
// reports them, and every frame dropped on the way, by where it was
// dropped; and what the run's port can hear at all.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "bus_status.h"
#include "bus_tally.h"
#include "receive_record.h"

// The facts the status line is made of, read at one status tick.
struct TBusViewFacts {
  TBusCounts Counts;
  std::optional<double> ReceivedPerSecond, SentPerSecond, LoadPercent;
  uint64_t ErrorFrames[kErrorClasses] = {};
  TControllerState State = TControllerState::Unknown;
  int32_t TxErrors = -1, RxErrors = -1;
  std::optional<uint8_t> AdapterFlags;  // an slcan adapter's F flags, where it told them
  uint64_t KernelDrops = 0;  // the kernel's, on the receiving socket
  uint64_t PortDrops = 0;    // the port's own reader's
  uint64_t RingDrops = 0;    // frames the view came to too late in the ring
  uint64_t TableDrops = 0;   // identifiers dropped for new ones in a full table
};

// The run's figures, those the port reports read from its status.
TBusViewFacts FactsOf(const TBusStatus& status);

// "Rx 1200 frames, 800/s · Tx 300, 100/s · bus load 23.4 % · ...".
std::string BusStatusText(const TBusViewFacts& facts);

// What the view says above its table of what the run hears: "" while the
// port receives; for a kind that cannot receive (kind: the run's ak...),
// that it shows the run's own frames only; receiving turned off; no run yet.
std::string AbilityText(TReceiveAbility ability, uint8_t kind);

// "Trace: 1500 frames (100000 at most), 1200 shown, 34 older ones dropped"
// and, while paused, how many frames were not traced.
std::string TraceLineText(std::size_t held, std::size_t shown, std::size_t capacity, uint64_t dropped, bool paused,
                          uint64_t passedOver);
