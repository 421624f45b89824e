#pragma once
// What the bus carried, for the rates and the bus load a view shows: the
// frames counted by direction, the error frames, and the bits the data
// frames took on the bus, worked out by the engine's bus-load code from
// each frame's identifier and data as they were.

#include <cstdint>
#include <deque>
#include <optional>

#include "bus_frame.h"

// The bits a data or remote frame takes on the bus, its stuff bits
// included, in bits of the nominal rate (the data phase of an FD frame
// with bit-rate switching counted at dataBitRate; 0: at bitRate); 0 for
// an error frame, whose length the port does not tell.
double FrameBitsOnBus(const TBusFrame& frame, uint32_t bitRate, uint32_t dataBitRate);

struct TBusCounts {
  uint64_t Received = 0;     // other nodes' data and remote frames (Rx)
  uint64_t Sent = 0;         // the run's own, confirmed (Tx)
  uint64_t ErrorFrames = 0;  // the controller's error frames
  double Bits = 0;           // what the data and remote frames took, FrameBitsOnBus
};

class TBusTally {
 public:
  // The rates the bits are counted at; frames added before keep theirs.
  void SetBitRates(uint32_t bitRate, uint32_t dataBitRate);
  void Add(const TBusFrame& frame);
  const TBusCounts& Counts() const { return counts_; }

  // The counts as they stand at `seconds` (any steady clock): the rates are
  // those over the last second or so of such looks.
  void Sample(double seconds);
  // Frames a second; nullopt before two looks a moment apart.
  std::optional<double> ReceivedPerSecond() const;
  std::optional<double> SentPerSecond() const;
  // Percent of the bus the frames took; nullopt also without a bit rate.
  std::optional<double> LoadPercent() const;

  void Clear();

 private:
  struct TLook {
    double Seconds;
    TBusCounts Counts;
  };
  // The first and last look of the span the rates are taken over.
  bool Span(const TLook*& from, const TLook*& to) const;

  uint32_t bitRate_ = 0;
  uint32_t dataBitRate_ = 0;
  TBusCounts counts_;
  std::deque<TLook> looks_;
};
