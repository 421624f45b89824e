/*
 * Derives each round's running order by arithmetic alone, keeping no state between rounds.
 */
#include "in_turns.h"

std::size_t TurnOf(int round, std::size_t count, std::size_t k) {
  const std::size_t place = round % 2 == 0 ? k : count - 1 - k;
  // Round 3 of three: 2, 1, 0 shifted by 1 gives 0, 2, 1.
  return (place + static_cast<std::size_t>(round / 2)) % count;
}

void InTurns(int rounds, std::size_t count, const std::function<void(int round, std::size_t which)>& run) {
  for (int round = 0; round < rounds; ++round)
    for (std::size_t k = 0; k < count; ++k) run(round, TurnOf(round, count, k));
}
