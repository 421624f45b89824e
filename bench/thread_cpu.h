#pragma once
// The CPU time one thread of this process has used: what a transmit loop
// costs the machine, whether it spins or sleeps between frames.

#include <sys/types.h>

#include <cstdint>
#include <set>
#include <string>

#include "thread_sleeps.h"

// The threads of this process whose name (/proc/self/task/*/comm) is `name`.
inline std::set<pid_t> ThreadsNamed(const std::string& name) { return ThreadsNamed(0, name); }

// The CPU time thread `tid` of this process has used so far, in ns; -1 when
// it cannot be read (the thread has ended).
int64_t ThreadCpuNanos(pid_t tid);
