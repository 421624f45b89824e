#pragma once
// The other nodes on an emulated slcan adapter's bus, for rehearsing and
// testing what a run hears: a bus at full load of random frames (--babble),
// a generator of periodic frames (--bus-frame), and a recording replayed
// at its times (--replay).  Each begins when the channel opens; their
// frames come out in the order they were on the bus, each with its moment.

#include <cstdint>
#include <random>
#include <vector>

#include "emulator_options.h"
#include "slcan_protocol.h"

// One frame of another node: when it was on the bus (CLOCK_MONOTONIC, ns)
// and the frame, with the adapter's time stamp where it gives one.
struct TBusFrameSent {
  int64_t Nanos = 0;
  TSlcanFrame Frame;
};

class TOtherNodes {
 public:
  explicit TOtherNodes(const TEmulatorOptions& options) : options_(options) {}

  // The channel opened at `now` on a bus of bitRate.
  void Start(int64_t now, uint32_t bitRate);
  // Appends the frames on the bus since the last call, up to `now`, in the
  // order of their moments.
  void Take(int64_t now, std::mt19937& random, std::vector<TBusFrameSent>& out);

 private:
  void TakeFullLoad(int64_t now, std::mt19937& random, std::vector<TBusFrameSent>& out);
  void TakeGenerated(int64_t now, std::vector<TBusFrameSent>& out);
  void TakeReplayed(int64_t now, std::vector<TBusFrameSent>& out);

  const TEmulatorOptions& options_;
  uint32_t bitRate_ = 500000;
  int64_t loadFreeAt_ = 0;         // the full-load bus carries its last frame until then
  std::vector<int64_t> nextDue_;   // each generated frame's next moment
  std::size_t replayAt_ = 0;       // the next frame of the recording
  int64_t roundStart_ = 0;         // the moment the replay's present round began
  int rounds_ = 0;                 // rounds of the replay begun
};

// Bits a frame takes on the bus: its fields, and one stuff bit in five.
double SlcanFrameBits(const TSlcanFrame& frame);
