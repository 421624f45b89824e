// The referee of bench/run socketcan: senders, each on an interface of
// its own, take turns on the guest's one CPU in short slices, and each is
// credited with the frames its interface sent (the kernel's own tx_packets)
// while it alone ran.  Run one after the other, the same sender's rate
// through a TCG guest wanders by a tenth from run to run; in turns of tens
// of milliseconds all see the same machine.  Runs in the guest kernel:
//   pellarin-tx-referee LEAD SECONDS SLICE_MS IFACE 'COMMAND' [IFACE 'COMMAND']...
// starts the commands (through sh -c), lets them run side by side for LEAD
// seconds (their bring-up), then stops all and lets each run alone in
// turn, SLICE_MS at a time, until each has had SECONDS; then lets all run
// on to their own end.  Each command is stopped and let run as a process
// group of its own, with whatever it starts beside its sender.  Prints one
// line "FRAMES SECONDS" for each sender,
// in the order given; exits 1 when a command failed.
#include <signal.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

struct TSender {
  std::string CountPath;
  pid_t Pid = -1;
  unsigned long long Frames = 0;
  double Seconds = 0;
};

bool ReadCount(const std::string& path, unsigned long long& count) {
  std::FILE* f = std::fopen(path.c_str(), "re");
  if (!f) return false;
  const bool read = std::fscanf(f, "%llu", &count) == 1;
  std::fclose(f);
  return read;
}

double Now() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) / 1e9;
}

void Sleep(double seconds) {
  timespec left{static_cast<time_t>(seconds), static_cast<long>((seconds - static_cast<time_t>(seconds)) * 1e9)};
  while (nanosleep(&left, &left) != 0 && errno == EINTR) {
  }
}

pid_t Start(const char* command) {
  const pid_t pid = fork();
  // A process group of its own: what the command starts beside the
  // sender (a flood on its interface) takes its turns with it.
  if (pid == 0) {
    setpgid(0, 0);
    execl("/bin/sh", "sh", "-c", (std::string("exec ") + command).c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  if (pid > 0) setpgid(pid, pid);
  return pid;
}

// Stops the sender and waits until every thread of it has stopped, so that
// nothing of it runs in the other's turn.
bool Stop(const TSender& sender) {
  if (kill(-sender.Pid, SIGSTOP) != 0) return false;
  int status = 0;
  for (;;) {
    const pid_t got = waitpid(sender.Pid, &status, WUNTRACED);
    if (got < 0 && errno == EINTR) continue;
    return got == sender.Pid && WIFSTOPPED(status);
  }
}

// One turn: the sender runs alone for the slice; its frames and time are
// counted from its start to its stop.
bool Turn(TSender& sender, double slice) {
  unsigned long long before = 0;
  unsigned long long after = 0;
  if (!ReadCount(sender.CountPath, before)) return false;
  const double start = Now();
  if (kill(-sender.Pid, SIGCONT) != 0) return false;
  Sleep(slice);
  if (!Stop(sender)) return false;
  sender.Seconds += Now() - start;
  if (!ReadCount(sender.CountPath, after)) return false;
  sender.Frames += after - before;
  return true;
}

bool Succeeded(pid_t pid) {
  int status = 0;
  while (waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) return false;
  }
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 6 || (argc - 4) % 2 != 0) {
    std::fprintf(stderr, "usage: %s LEAD SECONDS SLICE_MS IFACE 'COMMAND' [IFACE 'COMMAND']...\n", argv[0]);
    return 2;
  }
  const double lead = std::atof(argv[1]);
  const double seconds = std::atof(argv[2]);
  const double slice = std::atof(argv[3]) / 1000.0;
  std::vector<TSender> senders((argc - 4) / 2);
  for (std::size_t i = 0; i < senders.size(); ++i) {
    senders[i].CountPath = std::string("/sys/class/net/") + argv[4 + 2 * i] + "/statistics/tx_packets";
    senders[i].Pid = Start(argv[5 + 2 * i]);
  }
  Sleep(lead);
  bool measured = true;
  for (const TSender& sender : senders) measured = measured && Stop(sender);
  const auto short_of_time = [&] {
    for (const TSender& sender : senders)
      if (sender.Seconds < seconds) return true;
    return false;
  };
  while (measured && short_of_time())
    for (TSender& sender : senders) measured = measured && Turn(sender, slice);
  for (const TSender& sender : senders) kill(-sender.Pid, SIGCONT);
  if (!measured) std::fprintf(stderr, "%s: a turn failed: %s\n", argv[0], std::strerror(errno));
  bool succeeded = true;
  for (const TSender& sender : senders) succeeded = Succeeded(sender.Pid) && succeeded;
  if (!succeeded) std::fprintf(stderr, "%s: a sender failed\n", argv[0]);
  for (const TSender& sender : senders) std::printf("%llu %.6f\n", sender.Frames, sender.Seconds);
  return measured && succeeded ? 0 : 1;
}
