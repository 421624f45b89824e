#pragma once
// How a run without a window ended, as its exit status and the lines that
// say what was lost: a run that reached Exchange ends with 0 only when
// nothing was.

#include <cstdint>
#include <string>
#include <vector>

inline constexpr int kExitDone = 0;
inline constexpr int kExitNoExchange = 1;
inline constexpr int kExitUsage = 2;
inline constexpr int kExitLoss = 3;

struct TRunOutcome {
  bool ReachedExchange = false;
  std::string LastError = "-/-";   // the last error text other than "-/-"
  // The link when the run was asked to end (the seconds up, a signal).
  bool InExchangeAtEnd = false;
  std::string StatusAtEnd;         // "Idle", "OPEN ...", ...
  std::string ErrorsAtEnd;         // "-/No such file or directory", ...
  uint32_t LogWriteError = 0;      // errno of the last log file write that failed
  std::string LogFolder;
  int TableError = 0;              // errno of writing the table to standard output
  // The receive file (--receive), if any: its name, the errno of the
  // write that failed, the lines it did not get; whether it stopped taking
  // anything at the end; frames of the bus lost on the way to it.
  std::string ReceiveFile;
  int ReceiveError = 0;
  uint64_t ReceiveUnwritten = 0;
  bool ReceiveGivenUp = false;
  bool ReceiveLostAny = false;
  std::string ReceiveLost;         // "12 lost (10 dropped by the kernel, ...)"
};

// The exit status; lines gets one message for each loss (without the
// program's name in front), in the order the run met them.
int ExitStatusOf(const TRunOutcome& outcome, std::vector<std::string>& lines);
