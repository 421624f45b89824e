#include "cpu_wait.h"

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>

int64_t RunDelayNanos(pid_t pid, pid_t skip) {
  int64_t total = 0;
  std::error_code error;
  const std::filesystem::path tasks = "/proc/" + std::to_string(pid) + "/task";
  for (const auto& task : std::filesystem::directory_iterator(tasks, error)) {
    if (task.path().filename() == std::to_string(skip)) continue;
    std::ifstream stat(task.path() / "schedstat");
    int64_t onCpu = 0, waiting = 0;
    if (stat >> onCpu >> waiting) total += waiting;
  }
  return total;
}

int64_t StolenNanos() {
  std::ifstream stat("/proc/stat");
  std::string cpu;
  int64_t fields[8] = {};  // user nice system idle iowait irq softirq steal, in clock ticks
  if (!(stat >> cpu) || cpu != "cpu") return 0;
  for (int64_t& f : fields)
    if (!(stat >> f)) return 0;
  return fields[7] * (1'000'000'000 / sysconf(_SC_CLK_TCK));
}
