// The order of the rounds: if a contestant kept one place, the place's
// cost would show as the contestant's.

#include "in_turns.h"

#include <gtest/gtest.h>

#include <set>
#include <vector>

namespace {

std::vector<std::size_t> Order(int round, std::size_t count) {
  std::vector<std::size_t> order;
  for (std::size_t k = 0; k < count; ++k) order.push_back(TurnOf(round, count, k));
  return order;
}

TEST(InTurns, SixRoundsOfThreeRunEveryOrderOnce) {
  std::set<std::vector<std::size_t>> seen;
  // The orders come out as 012, 210, 120, 021, 201 and 102; the set would swallow a repeat and end
  // up smaller than six.
  for (int round = 0; round < 6; ++round) seen.insert(Order(round, 3));
  EXPECT_EQ(seen.size(), 6u);
}

TEST(InTurns, EveryContestantTakesEveryPlaceAlike) {
  for (const std::size_t count : {2u, 3u, 7u}) {
    // The shift takes count rounds forward and count reversed to come full circle, which puts each
    // contestant in each place twice.
    const int rounds = static_cast<int>(2 * count);
    std::vector<std::vector<int>> places(count, std::vector<int>(count, 0));
    for (int round = 0; round < rounds; ++round) {
      const std::vector<std::size_t> order = Order(round, count);
      // TurnOf stays below count, so a set of count entries means nobody ran twice or was left
      // out.
      EXPECT_EQ(std::set<std::size_t>(order.begin(), order.end()).size(), count) << "round " << round;
      for (std::size_t k = 0; k < count; ++k) ++places[order[k]][k];
    }
    for (const auto& row : places)
      for (const int times : row) EXPECT_EQ(times, 2) << count << " contestants";
  }
}

}  // namespace
