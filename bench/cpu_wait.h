#pragma once
// How long a process's threads stood ready to run without a CPU: the
// scheduler's run delay (/proc/<pid>/task/*/schedstat).  On a busy machine
// this is where the timings went; the table shows it beside them.

#include <sys/types.h>

#include <cstdint>

// The summed run delay of the threads of `pid`, leaving out thread `skip`.
int64_t RunDelayNanos(pid_t pid, pid_t skip = 0);
