#pragma once
// The process's resident memory, as /proc/self/statm reports it.

#include <cstddef>

std::size_t ResidentBytes();
