#pragma once
// Figures held against each other are measured in turns: every round runs
// each of them once, one right after the other, the order reversed every
// other round, so that a machine that grows busier or quieter during the
// rounds favours none of them.

#include <cstddef>
#include <functional>

// Calls run(round, which) for every round and every which < count.
void InTurns(int rounds, std::size_t count, const std::function<void(int round, std::size_t which)>& run);
