#include "in_turns.h"

void InTurns(int rounds, std::size_t count, const std::function<void(int round, std::size_t which)>& run) {
  for (int round = 0; round < rounds; ++round)
    for (std::size_t k = 0; k < count; ++k) run(round, round % 2 == 0 ? k : count - 1 - k);
}
