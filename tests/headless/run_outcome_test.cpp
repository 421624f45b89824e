// The exit status of a run and the lines that say what it lost.

#include <gtest/gtest.h>

#include <cerrno>
#include <string>
#include <vector>

#include "run_outcome.h"

namespace {

// Checks how ExitStatusOf turns a TRunOutcome into an exit status and into lines that name each
// loss. The outcome built here has lost nothing; the cases copy it and change just the fields of
// their own failure, so the expected lines follow from those changes.
TRunOutcome WellEnded() {
  TRunOutcome o;
  o.ReachedExchange = true;
  o.InExchangeAtEnd = true;
  o.StatusAtEnd = "Exchange";
  o.ErrorsAtEnd = "-/-";
  o.LogFolder = "/var/log/bench/";
  return o;
}

struct TOutcomeCase {
  const char* name;
  TRunOutcome outcome;
  int status;
  std::vector<std::string> lines;
};

void ExpectOutcome(const TOutcomeCase& c) {
  std::vector<std::string> lines;
  EXPECT_EQ(ExitStatusOf(c.outcome, lines), c.status) << c.name;
  EXPECT_EQ(lines, c.lines) << c.name;
}

// The receive file: frames it did not get, one that stopped taking any at
// the end, frames lost before they reached it.
TEST(RunOutcome, WhatTheReceiveFileLostIsALineAndStatus3) {
  TRunOutcome gone = WellEnded();
  gone.ReceiveFile = "standard output";
  gone.ReceiveError = EPIPE;
  gone.ReceiveUnwritten = 12;
  TRunOutcome full = WellEnded();
  full.ReceiveFile = "/dev/full";
  full.ReceiveError = ENOSPC;
  full.ReceiveUnwritten = 3;
  full.ReceiveLostAny = true;
  full.ReceiveLost = "2 lost (2 dropped by the kernel)";
  TRunOutcome stuck = WellEnded();
  stuck.ReceiveFile = "pipe";
  stuck.ReceiveGivenUp = true;
  TRunOutcome heardNothing = WellEnded();
  heardNothing.ReceiveFile = "rx.log";
  heardNothing.ReceiveLost = "none lost";
  const TOutcomeCase cases[] = {
      {"its reader went away", gone, kExitLoss,
       {"the receive file standard output did not get 12 of the run's frames: its reader went away"}},
      {"a full disk, and frames dropped",
       full,
       kExitLoss,
       {"the receive file /dev/full did not get 3 of the run's frames: No space left on device",
        "frames of the bus are missing from the receive file /dev/full: 2 lost (2 dropped by the kernel)"}},
      {"given up at the end", stuck, kExitLoss,
       {"the receive file pipe took nothing more at the end: its last frames are lost"}},
      {"whole", heardNothing, kExitDone, {}},
  };
  for (const TOutcomeCase& c : cases) ExpectOutcome(c);
}

TEST(RunOutcome, EachLossIsALineAndStatus3OnlyAfterExchange) {
  TRunOutcome neverReached = WellEnded();
  neverReached.ReachedExchange = false;
  neverReached.InExchangeAtEnd = false;
  neverReached.LastError = "-/No such file or directory";
  neverReached.TableError = EPIPE;
  TRunOutcome away = WellEnded();
  away.InExchangeAtEnd = false;
  away.StatusAtEnd = "Idle";
  away.ErrorsAtEnd = "-/No such file or directory";
  away.LogWriteError = ENOSPC;
  TRunOutcome tableLost = WellEnded();
  tableLost.TableError = ENOSPC;

  const std::string table = "the table of frames could not be written to standard output: ";
  const TOutcomeCase cases[] = {
      {"nothing lost", WellEnded(), kExitDone, {}},
      {"never in Exchange: 1 says more than 3",
       neverReached,
       kExitNoExchange,
       {"the run never reached Exchange; last error: -/No such file or directory", table + "Broken pipe"}},
      {"away at the end, and the log",
       away,
       kExitLoss,
       {"the run ended while the link was not in Exchange (Idle, error -/No such file or directory): frames due "
        "then were not sent",
        "a log file could not be written into /var/log/bench/: No space left on device; its lines are lost"}},
      {"the table", tableLost, kExitLoss, {table + "No space left on device"}},
  };
  for (const TOutcomeCase& c : cases) ExpectOutcome(c);
}

}  // namespace
