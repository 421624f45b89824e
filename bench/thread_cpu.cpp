#include "thread_cpu.h"

#include <filesystem>
#include <fstream>
#include <system_error>

int64_t ThreadCpuNanos(pid_t tid) {
  // The scheduler's own count in ns (the first field: time on a CPU), the
  // same file the run delay comes from; the user and system times of stat
  // come in whole clock ticks, too coarse for a thread that runs a few
  // microseconds a frame.
  std::ifstream schedstat("/proc/self/task/" + std::to_string(tid) + "/schedstat");
  int64_t onCpu = 0;
  return schedstat >> onCpu ? onCpu : -1;
}
