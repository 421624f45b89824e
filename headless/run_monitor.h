#pragma once
// Watches a run in the link block as the window's status display does,
// and tells standard error of every change.

#include <chrono>
#include <cstdio>
#include <optional>
#include <string>

#include "link_block.h"

class TRunMonitor {
 public:
  // progress: redraw one line with the frames sent and the rate about
  // once a second (for a terminal).
  TRunMonitor(const TLinkBlock& block, std::FILE* out, bool progress);

  // Often (every 10 ms): notes whether the run has reached Exchange.
  void Poll();
  // At the window's rate (every 100 ms): a line for each change of the
  // status and of the error text, and the progress line.
  void Tick(double seconds);
  // Takes the progress line away before the program goes on writing.
  void Finish();

  bool ReachedExchange() const { return reachedExchange_; }
  // The last error text other than "-/-" that was on show, else "-/-".
  const std::string& LastError() const { return lastError_; }

 private:
  void Print(const std::string& line);
  void ShowProgress(double seconds);
  uint64_t SentSoFar() const;

  const TLinkBlock& block_;
  std::FILE* out_;
  bool progress_;
  bool progressShown_ = false;
  bool reachedExchange_ = false;
  std::string status_ = "Idle";
  std::string errors_ = "-/-";
  std::string lastError_ = "-/-";
  double lastProgress_ = 0.0;  // seconds
  uint64_t sentAtLastProgress_ = 0;
};
