#pragma once
// How long a process's threads stood ready to run without a CPU: the
// scheduler's run delay (/proc/<pid>/task/*/schedstat).  On a busy machine
// this is where the timings went; the table shows it beside them.
// Inside a virtual machine the host may also hold a CPU back: steal time.

#include <sys/types.h>

#include <cstdint>

// CPU time that the host of a virtual machine gave to others while this
// machine's CPUs wanted it (the "steal" of /proc/stat), summed over all
// CPUs; 0 on bare metal.
int64_t StolenNanos();

// The summed run delay of the threads of `pid`, leaving out thread `skip`.
int64_t RunDelayNanos(pid_t pid, pid_t skip = 0);
