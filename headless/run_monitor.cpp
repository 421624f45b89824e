#include "run_monitor.h"

#include "run_report.h"
#include "status_text.h"

namespace {

constexpr char kClearLine[] = "\r\033[K";
constexpr char kNoError[] = "-/-";

}  // namespace

TRunMonitor::TRunMonitor(const TLinkBlock& block, std::FILE* out, bool progress, const TPlannedLoad& planned)
    : block_(block),
      out_(out),
      progress_(progress),
      failedBefore_(block.FailedAttempts.load(std::memory_order_relaxed)),
      planned_(planned) {
  meter_.Sample(block_, planned_.BitRate, 0.0, planned_.DataBitRate);
}

void TRunMonitor::Poll() {
  if (block_.State.load(std::memory_order_relaxed) != lsExchange) return;
  reachedExchange_ = true;
  retrying_ = false;
  told_.clear();
  failedBefore_ = block_.FailedAttempts.load(std::memory_order_relaxed);
}

void TRunMonitor::Tick(double seconds) {
  Poll();
  NoteRetrying(seconds);
  if (const std::optional<std::string> status = StatusText(block_)) status_ = *status;
  const std::string errors = ErrorText(block_);
  if (errors != kNoError) lastError_ = errors;
  Tell(seconds, shownStatus_, status_);
  Tell(seconds, shownErrors_, "error " + errors);
  if (retrying_ && seconds - retryLineAt_ >= kRetryLineSeconds) ShowRetrying(seconds);
  if (progress_ && seconds - lastProgress_ >= 1.0) ShowProgress(seconds);
}

void TRunMonitor::NoteRetrying(double seconds) {
  if (retrying_ || block_.FailedAttempts.load(std::memory_order_relaxed) == failedBefore_) return;
  retrying_ = true;
  retryLineAt_ = seconds;
}

bool TRunMonitor::IsNews(const std::string& text) {
  const bool toldBefore = !told_.insert(text).second;
  return !retrying_ || (!toldBefore && text != std::string("error ") + kNoError);
}

void TRunMonitor::Tell(double seconds, std::string& shown, const std::string& text) {
  if (text == shown || !IsNews(text)) return;
  shown = text;
  Print(StampedLine(seconds, text));
}

void TRunMonitor::ShowRetrying(double seconds) {
  retryLineAt_ = seconds;
  const uint32_t failed = block_.FailedAttempts.load(std::memory_order_relaxed) - failedBefore_;
  Print(StampedLine(seconds, "still retrying after " + std::to_string(failed) + " failed attempts: " + status_ + ", " +
                                 "error " + ErrorText(block_)));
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
  std::string line = ProgressText(sent, perSecond);
  const std::optional<double> load = meter_.Sample(block_, planned_.BitRate, seconds, planned_.DataBitRate);
  if (load && planned_.BitRate != 0) line += LoadProgressText(*load, planned_);
  std::fputs((kClearLine + line).c_str(), out_);
  std::fflush(out_);
  progressShown_ = true;
}

uint64_t TRunMonitor::SentSoFar() const {
  uint64_t sent = 0;
  for (int i = 0; i < block_.MessageCount; ++i) sent += block_.Messages[i].SentCount.load(std::memory_order_relaxed);
  return sent;
}
