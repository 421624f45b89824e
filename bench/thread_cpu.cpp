#include "thread_cpu.h"

#include <filesystem>
#include <fstream>
#include <system_error>

std::set<pid_t> ThreadsNamed(const std::string& name) {
  std::set<pid_t> found;
  std::error_code error;
  for (const auto& task : std::filesystem::directory_iterator("/proc/self/task", error)) {
    std::ifstream comm(task.path() / "comm");
    std::string text;
    if (std::getline(comm, text) && text == name) found.insert(std::stoi(task.path().filename().string()));
  }
  return found;
}

int64_t ThreadCpuNanos(pid_t tid) {
  // The scheduler's own count in ns (the first field: time on a CPU), the
  // same file the run delay comes from; the user and system times of stat
  // come in whole clock ticks, too coarse for a thread that runs a few
  // microseconds a frame.
  std::ifstream schedstat("/proc/self/task/" + std::to_string(tid) + "/schedstat");
  int64_t onCpu = 0;
  return schedstat >> onCpu ? onCpu : -1;
}
