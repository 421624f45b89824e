#include "emulator_loop.h"

#include <poll.h>
#include <sys/prctl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <ctime>
#include <limits>
#include <map>

#include "frame_assembler.h"
#include "line_state.h"
#include "monotonic_clock.h"
#include "reply_plan.h"
#include "sequence_check.h"

namespace {

// Deadlines closer than this are slept to precisely rather than polled for.
constexpr int64_t kPreciseWindowNanos = 2'000'000;

// Time a serial line needs for `bytes` at `baud`: start, 8 data and stop bit each.
int64_t LineNanos(size_t bytes, uint32_t baud) {
  return baud == 0 ? 0 : static_cast<int64_t>(bytes) * 10 * 1'000'000'000 / baud;
}

class TEmulatorLoop {
 public:
  explicit TEmulatorLoop(TEmulatorState& state)
      : state_(state),
        options_(state.Options),
        assembler_(options_.Kind == TAdapterKind::Slcan),
        check_(options_.Kind),
        planner_(options_) {}
  void Run();

 private:
  bool TakeRequests();
  void Wait(int64_t timeoutNanos);
  void ReadCommands();
  void OnFrame(const TBytes& bytes, int64_t start, int64_t end);
  void Schedule(const std::vector<TBytes>& pieces, const TBytes& command, int64_t start, uint32_t baud);
  void WriteDue(int64_t now);
  void Babble(int64_t now);
  // slcan: the other nodes' frames, onto the line when it is free.
  void PassOnTheBus(int64_t now, const std::optional<TLineState>& line);
  void Flush();
  int64_t NextDeadline() const;

  TEmulatorState& state_;
  const TEmulatorOptions& options_;
  TFrameAssembler assembler_;
  TSequenceCheck check_;
  TReplyPlanner planner_;
  std::multimap<int64_t, TBytes> due_;  // pieces to write, by the moment they are due
  TBytes out_;                          // due, not yet taken by the pty
  int64_t frameStart_ = 0;
  int64_t lineFreeAt_ = 0;              // the modelled line carries the last reply until then
  int64_t nextBabble_ = -1;
  size_t frames_ = 0;
  bool hangUp_ = false;  // the device is to vanish now
};

void TEmulatorLoop::Run() {
  // Wake-ups on time to the microsecond: the default 50 us slack would
  // swamp the line model's times.
  prctl(PR_SET_TIMERSLACK, 1UL, 0, 0, 0);
  const bool slcanBus = options_.Kind == TAdapterKind::Slcan && HasOtherNodes(options_);
  if (options_.Babble || slcanBus) nextBabble_ = MonotonicNanos() + planner_.BabbleGapNanos();
  hangUp_ = options_.HangUpAfterFrames == 0;
  while (TakeRequests()) {
    if (hangUp_) {
      state_.CloseLine();
      return;
    }
    const int64_t now = MonotonicNanos();
    WriteDue(now);
    if (nextBabble_ >= 0 && nextBabble_ <= now) Babble(now);
    const int64_t next = NextDeadline();
    if (next >= 0 && next - now <= kPreciseWindowNanos) {
      SleepUntilNanos(next);
      // Deadlines that keep coming close (a bus's bursts) must not keep the
      // line from being read.
      Wait(0);
    } else {
      Wait(next < 0 ? -1 : next - now - kPreciseWindowNanos);
    }
  }
}

// False when the thread is to end.
bool TEmulatorLoop::TakeRequests() {
  bool hangUp = false;
  {
    std::lock_guard lock(state_.Mutex);
    if (state_.StopWanted) return false;
    hangUp = state_.HangUpWanted;
  }
  if (hangUp || state_.Master < 0) {
    state_.CloseLine();
    return false;
  }
  return true;
}

int64_t TEmulatorLoop::NextDeadline() const {
  int64_t next = nextBabble_;
  if (!due_.empty() && (next < 0 || due_.begin()->first < next)) next = due_.begin()->first;
  return next;
}

void TEmulatorLoop::Wait(int64_t timeoutNanos) {
  pollfd fds[2] = {{state_.Master, static_cast<short>(POLLIN | (out_.empty() ? 0 : POLLOUT)), 0},
                   {state_.Wake, POLLIN, 0}};
  const timespec timeout{timeoutNanos / 1'000'000'000, timeoutNanos % 1'000'000'000};
  if (ppoll(fds, 2, timeoutNanos < 0 ? nullptr : &timeout, nullptr) <= 0) return;
  if (fds[1].revents != 0) {
    uint64_t count = 0;
    if (read(state_.Wake, &count, sizeof count) < 0) {
      // Nothing to drain: another wake-up took it.
    }
  }
  if ((fds[0].revents & POLLIN) != 0) ReadCommands();
  if ((fds[0].revents & POLLOUT) != 0) Flush();
  // The emulator holds the slave open, so this only happens when the pty
  // broke: the device is as good as gone.
  if ((fds[0].revents & (POLLHUP | POLLERR | POLLNVAL)) != 0 && (fds[0].revents & POLLIN) == 0) {
    state_.CloseLine();
  }
}

void TEmulatorLoop::ReadCommands() {
  uint8_t buffer[4096];
  const ssize_t count = read(state_.Master, buffer, sizeof buffer);
  if (count <= 0) return;
  const int64_t now = MonotonicNanos();
  for (ssize_t i = 0; i < count && !hangUp_; ++i) {
    if (!assembler_.InFrame()) frameStart_ = now;
    if (assembler_.Push(buffer[i])) OnFrame(assembler_.Frame(), frameStart_, now);
  }
}

void TEmulatorLoop::OnFrame(const TBytes& bytes, int64_t start, int64_t end) {
  const std::optional<TLineState> line = ReadLineState(state_.Master, state_.Slave);
  const TRecordedFrame frame{end, line ? line->Baud : 0, line && line->Raw, bytes};
  const std::vector<std::string> problems = check_.Next(frame);
  {
    std::lock_guard lock(state_.Mutex);
    ++state_.FrameCount;
    if (options_.Record) {
      state_.Frames.push_back(frame);
      state_.Problems.insert(state_.Problems.end(), problems.begin(), problems.end());
    }
  }
  state_.Changed.notify_all();
  // The last command before the device vanishes is not answered: the
  // pty would drop the reply with the line anyway.
  ++frames_;
  hangUp_ = options_.HangUpAfterFrames > 0 && frames_ >= static_cast<size_t>(options_.HangUpAfterFrames);
  const std::vector<TBytes> pieces = planner_.Answer(bytes);
  // On a line that echoes, the emulator would read its own replies back as commands.
  if (!hangUp_ && (!line || !line->Echoes)) Schedule(pieces, bytes, start, frame.Baud);
}

void TEmulatorLoop::Schedule(const std::vector<TBytes>& pieces, const TBytes& command, int64_t start,
                             uint32_t baud) {
  const size_t commandSize = command.size();
  const int setUp = planner_.IsSetUp(command) ? options_.SetUpDelayMs : 0;
  const int64_t delay = int64_t{options_.EchoDelayMs + setUp} * 1'000'000;
  if (!options_.LineModel) {
    const int64_t at = MonotonicNanos() + delay;
    for (const TBytes& piece : pieces) due_.emplace(at, piece);
    return;
  }
  // Each piece is written when its last byte would have arrived.
  int64_t at = std::max(start + LineNanos(commandSize, baud) + delay, lineFreeAt_);
  for (const TBytes& piece : pieces) {
    at += LineNanos(piece.size(), baud);
    due_.emplace(at, piece);
  }
  lineFreeAt_ = std::max(lineFreeAt_, at);
}

void TEmulatorLoop::WriteDue(int64_t now) {
  while (!due_.empty() && due_.begin()->first <= now) {
    const TBytes& piece = due_.begin()->second;
    out_.insert(out_.end(), piece.begin(), piece.end());
    due_.erase(due_.begin());
  }
  Flush();
}

// Babble goes out only while nothing else is waiting, so that a program
// that does not read cannot make the emulator hoard it; under the line
// model, only while the line is free, and it takes the line for its time.
void TEmulatorLoop::Babble(int64_t now) {
  nextBabble_ = now + planner_.BabbleGapNanos();
  if (options_.Kind == TAdapterKind::Slcan) {
    PassOnTheBus(now, ReadLineState(state_.Master, state_.Slave));
    return;
  }
  const TBytes burst = planner_.BabbleBurst();
  const std::optional<TLineState> line = ReadLineState(state_.Master, state_.Slave);
  if (burst.empty() || !out_.empty() || !line || line->Echoes) return;
  if (options_.LineModel && lineFreeAt_ > now) return;
  if (options_.LineModel) lineFreeAt_ = now + LineNanos(burst.size(), line->Baud);
  out_ = burst;
  Flush();
}

// The adapter's receive queue fills from the bus all the time; what goes
// onto the line is what the line is free for: everything while the
// program reads it all, and under the line model what the line carries in
// the time till the next look (a frame at least).
void TEmulatorLoop::PassOnTheBus(int64_t now, const std::optional<TLineState>& line) {
  const bool free = out_.empty() && line && !line->Echoes && !(options_.LineModel && lineFreeAt_ > now);
  size_t most = 0;
  if (free)
    most = options_.LineModel ? static_cast<size_t>(planner_.BabbleGapNanos() * line->Baud / 10 / 1'000'000'000)
                              : std::numeric_limits<size_t>::max();
  std::vector<TBusFrameSent> sent;
  TBytes lines = planner_.BusTraffic(now, std::max<size_t>(most, free ? 1 : 0), sent);
  if (lines.empty()) return;
  {
    std::lock_guard lock(state_.Mutex);
    state_.BusFrameCount += sent.size();
    if (options_.Record) state_.BusFrames.insert(state_.BusFrames.end(), sent.begin(), sent.end());
  }
  if (options_.LineModel) lineFreeAt_ = now + LineNanos(lines.size(), line->Baud);
  out_ = std::move(lines);
  Flush();
}

void TEmulatorLoop::Flush() {
  while (!out_.empty()) {
    const ssize_t written = write(state_.Master, out_.data(), out_.size());
    if (written > 0) {
      out_.erase(out_.begin(), out_.begin() + written);
    } else if (written < 0 && errno == EINTR) {
      continue;
    } else {
      if (written < 0 && errno != EAGAIN) out_.clear();  // the pty refuses it for good
      return;
    }
  }
}

}  // namespace

void RunEmulatorLoop(TEmulatorState& state) { TEmulatorLoop(state).Run(); }
