#pragma once
// Resident memory: this process's, as /proc/self/statm reports it, and
// another's, as the VmRSS of /proc/<pid>/status.

#include <sys/types.h>

#include <cstddef>

std::size_t ResidentBytes();
// 0 when the process is gone.
std::size_t ResidentBytesOf(pid_t pid);
