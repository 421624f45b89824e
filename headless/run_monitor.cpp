#include "run_monitor.h"

#include "run_report.h"
#include "status_text.h"

namespace {

constexpr char kClearLine[] = "\r\033[K";

}  // namespace

TRunMonitor::TRunMonitor(const TLinkBlock& block, std::FILE* out, bool progress)
    : block_(block), out_(out), progress_(progress) {}

void TRunMonitor::Poll() {
  if (block_.State.load(std::memory_order_relaxed) == lsExchange) reachedExchange_ = true;
}

void TRunMonitor::Tick(double seconds) {
  Poll();
  if (const std::optional<std::string> status = StatusText(block_); status && *status != status_) {
    status_ = *status;
    Print(StampedLine(seconds, status_));
  }
  if (const std::string errors = ErrorText(block_); errors != errors_) {
    errors_ = errors;
    if (errors_ != "-/-") lastError_ = errors_;
    Print(StampedLine(seconds, "error " + errors_));
  }
  if (progress_ && seconds - lastProgress_ >= 1.0) ShowProgress(seconds);
}

void TRunMonitor::Finish() {
  if (progressShown_) std::fputs(kClearLine, out_);
  progressShown_ = false;
  std::fflush(out_);
}

void TRunMonitor::Print(const std::string& line) {
  if (progressShown_) std::fputs(kClearLine, out_);
  progressShown_ = false;
  std::fputs((line + "\n").c_str(), out_);
  std::fflush(out_);
}

void TRunMonitor::ShowProgress(double seconds) {
  const uint64_t sent = SentSoFar();
  // A new bring-up starts the counts again: the frames since then.
  const uint64_t recent = sent >= sentAtLastProgress_ ? sent - sentAtLastProgress_ : sent;
  const auto perSecond = static_cast<uint64_t>(static_cast<double>(recent) / (seconds - lastProgress_) + 0.5);
  sentAtLastProgress_ = sent;
  lastProgress_ = seconds;
  std::fputs((kClearLine + ProgressText(sent, perSecond)).c_str(), out_);
  std::fflush(out_);
  progressShown_ = true;
}

uint64_t TRunMonitor::SentSoFar() const {
  uint64_t sent = 0;
  for (int i = 0; i < block_.MessageCount; ++i) sent += block_.Messages[i].SentCount.load(std::memory_order_relaxed);
  return sent;
}
