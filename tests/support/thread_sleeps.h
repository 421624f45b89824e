#pragma once
// Whether a thread sleeps: how often it gave up its CPU of its own accord
// (to wait, to sleep) as the kernel counts it.  A transmit loop that sleeps
// until its next frame does so dozens of times a second; one that spins
// between frames never does, however busy the machine.

#include <sys/types.h>

#include <chrono>
#include <optional>
#include <set>
#include <string>

// The threads of process pid (0: this process) named `name` (comm).
std::set<pid_t> ThreadsNamed(pid_t pid, const std::string& name);

// The thread's voluntary context switches so far; nullopt when it cannot
// be read (the thread has ended).
std::optional<uint64_t> VoluntarySwitches(pid_t pid, pid_t tid);

// Its voluntary context switches over `span` from now.
std::optional<uint64_t> SleepsOver(pid_t pid, pid_t tid, std::chrono::milliseconds span);
