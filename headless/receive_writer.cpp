#include "receive_writer.h"

#include <poll.h>
#include <pthread.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <mutex>
#include <utility>
#include <vector>

#include "candump_text.h"
#include "decoded_line.h"
#include "os_message.h"

namespace {

// Frames taken from the ring at a time, and how long the thread sleeps
// once it has caught up: a line reaches the file about this late at most.
constexpr std::size_t kBatch = 512;
constexpr std::chrono::milliseconds kNap{10};
// Lines are gathered and written in one go while frames keep coming.
constexpr std::size_t kWriteAt = 64 * 1024;

uint64_t LinesIn(const char* text, std::size_t size) {
  return static_cast<uint64_t>(std::count(text, text + size, '\n'));
}

}  // namespace

struct TReceiveWriter::TState {
  TState(const TBusRing& ring, TReceiveWriterSetup s) : Reader(ring), Setup(std::move(s)), Frames(kBatch) {}

  TBusRingReader Reader;
  TReceiveWriterSetup Setup;
  TBusTable Table;
  std::vector<TBusFrame> Frames;
  std::string Out;
  int Error = 0;
  uint64_t Received = 0;
  uint64_t Written = 0;
  uint64_t Unwritten = 0;
  std::atomic<uint64_t> Progress{0};  // bytes written so far
  std::atomic<bool> Finishing{false};
  std::atomic<bool> Done{false};
  bool GivenUp = false;  // the writer's side only
  // Messages for the command line's thread; the lock is never the
  // worker's.
  std::mutex NewsLock;
  std::vector<std::string> News;

  void Say(std::string message) {
    const std::lock_guard<std::mutex> hold(NewsLock);
    News.push_back(std::move(message));
  }

  void Take(const TBusFrame& frame);
  void Write();
  void Failed(int error, std::size_t left);
};

void TReceiveWriter::TState::Take(const TBusFrame& frame) {
  if (!Setup.Filter.Passes(frame)) return;
  // The summary is of what the bus brought; the run's own frames are in
  // its table of frames sent.
  if (frame.Direction == TBusDirection::Rx) {
    Table.Add(frame);
    if ((frame.Marks & kBusError) == 0) ++Received;
  }
  if (Setup.Fd < 0) return;
  if (Error != 0) {
    ++Unwritten;
    return;
  }
  if (Setup.Format == TReceiveFormat::Decoded) Out += DecodedLine(frame, Setup.Port, *Setup.Messages);
  else AppendCandumpFrameText(Out, frame, Setup.Port, true);
}

void TReceiveWriter::TState::Failed(int error, std::size_t left) {
  Error = error;
  Unwritten += LinesIn(Out.data() + Out.size() - left, left);
  const std::string& name = Setup.FileName;
  if (error == EPIPE)
    Say("the reader of the receive file (" + name +
               ") went away: the frames from now on are not written to it; the run goes on");
  else
    Say("the receive file " + name + " could not be written: " + SystemMessage(static_cast<uint32_t>(error)) +
               "; the frames from now on are not written to it; the run goes on");
}

void TReceiveWriter::TState::Write() {
  std::size_t at = 0;
  while (at < Out.size() && Error == 0) {
    const ssize_t n = ::write(Setup.Fd, Out.data() + at, Out.size() - at);
    if (n > 0) {
      Written += LinesIn(Out.data() + at, static_cast<std::size_t>(n));
      at += static_cast<std::size_t>(n);
      Progress.fetch_add(static_cast<uint64_t>(n), std::memory_order_relaxed);
    } else if (n < 0 && errno == EINTR) {
      continue;
    } else if (n < 0 && errno == EAGAIN) {
      // A descriptor left non-blocking by whoever started the program.
      pollfd p{Setup.Fd, POLLOUT, 0};
      ::poll(&p, 1, 100);
    } else {
      Failed(n < 0 ? errno : EIO, Out.size() - at);
    }
  }
  Out.clear();
}

TReceiveWriter::TReceiveWriter(const TBusRing& ring, TReceiveWriterSetup setup)
    : state_(std::make_shared<TState>(ring, std::move(setup))) {
  std::shared_ptr<TState> state = state_;
  thread_ = std::thread([state] {
    pthread_setname_np(pthread_self(), "pellarin rx");
    TState& s = *state;
    for (;;) {
      // Read before the frames: once the worker is done, the frames read
      // after this are all there are.
      const bool ending = s.Finishing.load(std::memory_order_acquire);
      // Without a file only the received frames are wanted, for the
      // summary: the run's own are passed over unread.
      const std::size_t got = s.Setup.Fd >= 0 ? s.Reader.Read(s.Frames.data(), s.Frames.size())
                                              : s.Reader.ReadReceived(s.Frames.data(), s.Frames.size());
      for (std::size_t i = 0; i < got; ++i) s.Take(s.Frames[i]);
      // More than a batch behind: on at once; at the end, to the last.
      const uint64_t waiting = s.Reader.Waiting();
      if (waiting >= s.Frames.size() || (ending && waiting != 0)) {
        if (s.Out.size() >= kWriteAt) s.Write();
        continue;
      }
      if (!s.Out.empty()) s.Write();
      if (ending) break;
      std::this_thread::sleep_for(kNap);
    }
    s.Done.store(true, std::memory_order_release);
  });
}

TReceiveWriter::~TReceiveWriter() { Finish(); }

TReceiveTally TReceiveWriter::Finish() {
  TState& s = *state_;
  if (thread_.joinable()) {
    s.Finishing.store(true, std::memory_order_release);
    using TClock = std::chrono::steady_clock;
    uint64_t progress = s.Progress.load(std::memory_order_relaxed);
    TClock::time_point moved = TClock::now();
    while (!s.Done.load(std::memory_order_acquire)) {
      std::this_thread::sleep_for(kNap);
      if (const uint64_t now = s.Progress.load(std::memory_order_relaxed); now != progress) {
        progress = now;
        moved = TClock::now();
      } else if (std::chrono::duration<double>(TClock::now() - moved).count() >= s.Setup.StuckSeconds) {
        // A reader that stopped reading (a pipe's reader stopped, a
        // terminal held) would hold the program for good.
        s.GivenUp = true;
        char seconds[32];
        std::snprintf(seconds, sizeof seconds, "%g", s.Setup.StuckSeconds);
        s.Say("the receive file " + s.Setup.FileName + " took nothing for " + seconds +
              " s: the frames still waiting are not written to it");
        thread_.detach();
        break;
      }
    }
    if (thread_.joinable()) thread_.join();
  }
  if (s.GivenUp) return TReceiveTally{.GivenUp = true};
  return TReceiveTally{.Received = s.Received, .Lost = s.Reader.Lost(), .Written = s.Written, .Unwritten = s.Unwritten, .WriteError = s.Error};
}

const TBusTable& TReceiveWriter::Table() const {
  static const TBusTable kNone(1);
  return state_->GivenUp ? kNone : state_->Table;
}

std::vector<std::string> TReceiveWriter::News() {
  TState& s = *state_;
  const std::lock_guard<std::mutex> hold(s.NewsLock);
  return std::exchange(s.News, {});
}
