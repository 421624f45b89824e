#pragma once
// Figures held against each other are measured in turns: every round runs
// each of them once, one right after the other, so that a machine that
// grows busier or quieter during the rounds favours none of them.  Where a
// run stands in its round matters too (one that follows another worker's
// run measures slower, on a 2-core machine, than one that follows the bare
// exchange), so the order moves on: every other round it is reversed, and
// every second round it starts one further on.  Over 2 * count rounds of
// three contestants, every order comes once.

#include <cstddef>
#include <functional>

// Calls run(round, which) for every round and every which < count.
void InTurns(int rounds, std::size_t count, const std::function<void(int round, std::size_t which)>& run);

// The contestant that stands at place k of the given round.
std::size_t TurnOf(int round, std::size_t count, std::size_t k);
