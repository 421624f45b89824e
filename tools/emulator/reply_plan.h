#pragma once
// What the emulated adapter writes: the replies to each command under the
// fault modes, and the babble.  Random choices come from the seed, so a
// run can be repeated.

#include <cstdint>
#include <random>
#include <vector>

#include "emulator_options.h"
#include "slcan_responder.h"

class TReplyPlanner {
 public:
  explicit TReplyPlanner(const TEmulatorOptions& options);

  // The pieces to write, in order, for the next command; empty when the
  // command goes unanswered.  Foreign replies come first, then the code-0
  // reply, then the echo; babble may mangle the echo or replace it.
  std::vector<TBytes> Answer(const TBytes& command);

  // A burst of random bytes on their own, and the wait before the next one;
  // for slcan, the wait before the bus's next frames (BusTraffic).
  TBytes BabbleBurst();
  int64_t BabbleGapNanos();
  // slcan: the other nodes' frames up to now, as TSlcanResponder::BusTraffic.
  TBytes BusTraffic(int64_t now, std::size_t mostBytes, std::vector<TBusFrameSent>& sent) {
    return slcan_.BusTraffic(now, mostBytes, random_, sent);
  }

  // True when the command puts a CAN frame on the bus.
  bool IsCanFrame(const TBytes& command) const;
  // True when the command sets the adapter up (SetUpDelayMs): anything but
  // a frame, and for slcan but a question for the status flags (F).
  bool IsSetUp(const TBytes& command) const;

 private:
  bool Answers(uint8_t code);
  TBytes RandomFrame(uint8_t code);
  TBytes RandomBytes(int minCount, int maxCount);
  int Random(int low, int high);
  TBytes Babbled(TBytes echo);

  TEmulatorOptions options_;
  TSlcanResponder slcan_{options_};
  std::mt19937 random_;
  uint64_t commands_ = 0;
};
