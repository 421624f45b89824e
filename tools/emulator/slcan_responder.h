#pragma once
// The adapter's side of slcan: the answer to each command line, as the
// firmwares in the field give it (TSlcanStyle), with the channel's state
// (closed or open, the bit rate of S), the refusals the fault modes ask for,
// and the frames of a busy bus that an open channel passes on unasked.

#include <cstdint>
#include <random>
#include <vector>

#include "emulator_options.h"

using TBytes = std::vector<uint8_t>;

class TSlcanResponder {
 public:
  explicit TSlcanResponder(const TEmulatorOptions& options) : options_(options) {}

  // The answer to one command line (its CR included); empty for none.
  TBytes Answer(const TBytes& line);

  // Frame lines from the bus for the next `nanos` at full load of the
  // channel's bit rate; none while the channel is closed.  Some are
  // extended, some remote, some carry a time stamp.
  TBytes BusTraffic(int64_t nanos, std::mt19937& random);

  bool ChannelOpen() const { return open_; }

 private:
  TBytes Reply(char letter, const TBytes& line);
  TBytes FrameReply(const TBytes& line);

  const TEmulatorOptions& options_;
  bool open_ = false;
  uint32_t bitRate_ = 500000;  // what an adapter runs at before any S
  uint64_t frames_ = 0;        // frames taken, for BelEveryNth
  double busBits_ = 0;         // bus time not yet filled with traffic, in bits
};

// True when the command line puts a frame on the bus (t, T, r, R).
bool IsSlcanFrameLine(const TBytes& line);
