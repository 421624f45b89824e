/*
 * Reads memory figures out of /proc as whitespace-separated words.
 */
#include "resident_memory.h"

#include <unistd.h>

#include <fstream>
#include <string>

std::size_t ResidentBytes() {
  std::ifstream statm("/proc/self/statm");
  std::size_t size = 0;
  std::size_t resident = 0;
  statm >> size >> resident;
  // statm counts pages, not bytes.
  return resident * static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
}

std::size_t ResidentBytesOf(pid_t pid) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  std::string name;
  while (status >> name) {
    if (name == "VmRSS:") {
      std::size_t kib = 0;
      status >> kib;  // always given in kB
      return kib * 1024;
    }
    // Skips the rest of the line, so that the next word read is a label again.
    status.ignore(4096, '\n');
  }
  return 0;
}
