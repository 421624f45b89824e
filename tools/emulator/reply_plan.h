#pragma once
// What the emulated adapter writes: the replies to each command under the
// fault modes, and the babble.  Random choices come from the seed, so a
// run can be repeated.

#include <cstdint>
#include <random>
#include <vector>

#include "emulator_options.h"

using TBytes = std::vector<uint8_t>;

class TReplyPlanner {
 public:
  explicit TReplyPlanner(const TEmulatorOptions& options);

  // The pieces to write, in order, for the next command; empty when the
  // command goes unanswered.  Foreign replies come first, then the code-0
  // reply, then the echo; babble may mangle the echo or replace it.
  std::vector<TBytes> Answer(const TBytes& command);

  // A burst of random bytes on their own, and the wait before the next one.
  TBytes BabbleBurst();
  int64_t BabbleGapNanos();

 private:
  bool Answers(uint8_t code);
  TBytes RandomFrame(uint8_t code);
  TBytes RandomBytes(int minCount, int maxCount);
  int Random(int low, int high);
  TBytes Babbled(TBytes echo);

  TEmulatorOptions options_;
  std::mt19937 random_;
  uint64_t commands_ = 0;
};
