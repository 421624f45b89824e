#include "thread_sleeps.h"

#include <filesystem>
#include <fstream>
#include <thread>

namespace {

std::filesystem::path TaskFolder(pid_t pid) {
  return std::filesystem::path("/proc") / (pid == 0 ? std::string("self") : std::to_string(pid)) / "task";
}

}  // namespace

std::set<pid_t> ThreadsNamed(pid_t pid, const std::string& name) {
  std::set<pid_t> found;
  std::error_code error;
  for (const auto& task : std::filesystem::directory_iterator(TaskFolder(pid), error)) {
    std::ifstream comm(task.path() / "comm");
    std::string text;
    if (std::getline(comm, text) && text == name) found.insert(std::stoi(task.path().filename().string()));
  }
  return found;
}

std::optional<uint64_t> VoluntarySwitches(pid_t pid, pid_t tid) {
  std::ifstream status(TaskFolder(pid) / std::to_string(tid) / "status");
  const std::string key = "voluntary_ctxt_switches:";
  for (std::string line; std::getline(status, line);)
    if (line.rfind(key, 0) == 0) return std::stoull(line.substr(key.size()));
  return std::nullopt;
}

std::optional<uint64_t> SleepsOver(pid_t pid, pid_t tid, std::chrono::milliseconds span) {
  const std::optional<uint64_t> before = VoluntarySwitches(pid, tid);
  std::this_thread::sleep_for(span);
  const std::optional<uint64_t> after = VoluntarySwitches(pid, tid);
  if (!before || !after) return std::nullopt;
  return *after - *before;
}
