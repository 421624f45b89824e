#pragma once
// Watches a run in the link block as the window's status display does,
// and tells standard error of every change.  While the adapter stays away
// it tells only what is new: the "-/-" that each new attempt shows for a
// moment, and the texts the earlier attempts showed already, are left out,
// and once a minute one line says that the run is still retrying.

#include <cstdint>
#include <cstdio>
#include <set>
#include <string>

#include "bus_load.h"
#include "link_block.h"

class TRunMonitor {
 public:
  // progress: redraw one line with the frames sent, the rate and the bus
  // load they took about once a second (for a terminal), the load beside
  // the planned one (none when planned has no bit rate).
  TRunMonitor(const TLinkBlock& block, std::FILE* out, bool progress, const TPlannedLoad& planned = {});

  // Often (every 10 ms): notes whether the run has reached Exchange.
  void Poll();
  // At the window's rate (every 100 ms), with the seconds since the start
  // (the only clock the monitor reads): a line for each change of the
  // status and of the error text, the retry line, the progress line.
  void Tick(double seconds);
  // Takes the progress line away before the program goes on writing.
  void Finish();
  // A line of its own, the progress line taken away first.
  void Print(const std::string& line);

  bool ReachedExchange() const { return reachedExchange_; }
  // The last error text other than "-/-" that was on show, else "-/-".
  const std::string& LastError() const { return lastError_; }

  static constexpr double kRetryLineSeconds = 60.0;

 private:
  // Retrying: the worker has counted a failed attempt since the link was
  // last seen in Exchange.
  void NoteRetrying(double seconds);
  // A change to text is told, unless the run is retrying and text is
  // "error -/-" or was told since the last Exchange.
  bool IsNews(const std::string& text);
  void Tell(double seconds, std::string& shown, const std::string& text);
  void ShowRetrying(double seconds);
  void ShowProgress(double seconds);
  uint64_t SentSoFar() const;

  const TLinkBlock& block_;
  std::FILE* out_;
  bool progress_;
  bool progressShown_ = false;
  bool reachedExchange_ = false;
  std::string status_ = "Idle";  // as on show now
  std::string shownStatus_ = "Idle";  // as last told
  std::string shownErrors_ = "error -/-";
  std::string lastError_ = "-/-";
  bool retrying_ = false;
  std::set<std::string> told_;  // since the last Exchange
  uint32_t failedBefore_ = 0;   // FailedAttempts when Exchange was last seen
  double retryLineAt_ = 0.0;    // seconds
  double lastProgress_ = 0.0;   // seconds
  uint64_t sentAtLastProgress_ = 0;
  TPlannedLoad planned_;
  TBusLoadMeter meter_;
};
