#include "worker.h"

#include <pthread.h>

#include <exception>
#include <thread>

#include "link_error.h"
#include "os_message.h"
#include "tick.h"
#include "timer_slack.h"

TC1::TC1(bool createSuspended) : suspended_(createSuspended) {}

TC1::~TC1() = default;

void TC1::Resume() {
  if (!suspended_) return;
  suspended_ = false;
  // The worker frees itself once Execute has returned.
  std::thread([this] {
    // Named, so that top -H, a debugger and the benchmarks can tell it apart.
    pthread_setname_np(pthread_self(), kWorkerThreadName);
    Execute();
    delete this;
  }).detach();
}

void TC1::Execute() {
  Log.Discard();
  // The first store must not overwrite an end request (0) that the window
  // made before this thread got going, or the close would wait for good;
  // nor a Start that came first, which keeps its bits beside cmdAlive.
  uint16_t word = Link->Command.load(std::memory_order_acquire);
  while (word != 0) {
    const uint16_t alive = word == stWorkerDone ? cmdAlive : static_cast<uint16_t>((word & ~stWorkerDone) | cmdAlive);
    if (Link->Command.compare_exchange_weak(word, alive, std::memory_order_acq_rel, std::memory_order_acquire)) break;
  }

  TTimerSlack slack;
  SleepMs(20);
  for (word = Link->Command.load(std::memory_order_acquire); word != 0;
       word = Link->Command.load(std::memory_order_acquire)) {
    if (word & cmdRun) RunLink();
    SleepMs(20);
  }
  slack.Release();
  SleepMs(20);
  // Lines that a failed write kept get one more chance before they go.
  if (Log.HasKeptLines() || FrameLog.HasKeptLines()) {
    try {
      FlushLog();
    } catch (...) {
    }
  }
  Log.Discard();
  Link->Command.store(stWorkerDone, std::memory_order_release);
}

bool TC1::RunRequested() const {
  const uint16_t word = Link->Command.load(std::memory_order_acquire);
  return (word & cmdRun) != 0 && Link->StartSerial.load(std::memory_order_acquire) == Run.Serial;
}

void TC1::EndAttempt() {
  const uint32_t osError = Link->OsError.load(std::memory_order_relaxed);
  if (osError != 0) LogLine(SystemMessage(osError));
  const uint32_t linkError = Link->LinkError.load(std::memory_order_relaxed);
  if (linkError != 0)
    LogLine(LinkErrorText(linkError, Link->LinkErrorArg.load(std::memory_order_relaxed), Run));
  ClosePort();
}

void TC1::RunAttempts() {
  for (;;) {
    Link->OsError.store(0, std::memory_order_relaxed);
    Link->LinkError.store(0, std::memory_order_relaxed);
    OpenPort();
    if (Link->OsError.load(std::memory_order_relaxed) == 0) {
      if (InitAdapter()) TransmitLoop();
      ShutdownAdapter();
    }
    EndAttempt();
    if (!RunWanted()) return;
    Link->FailedAttempts.fetch_add(1, std::memory_order_relaxed);
    SleepMs(300);
    // A Start pressed meanwhile gets a run of its own, with its own log,
    // rather than an attempt of this one under its parameters.
    if (Link->StartSerial.load(std::memory_order_acquire) != Run.Serial) return;
  }
}

void TC1::ClearRunBits() {
  uint16_t word = Link->Command.load(std::memory_order_acquire);
  for (;;) {
    // A Start that arrived while this run wound down stays requested, so the
    // poll loop takes it up as a new run instead of dropping it.
    const bool restarted =
        (word & cmdRun) != 0 && Link->StartSerial.load(std::memory_order_acquire) != Run.Serial;
    const uint16_t next = restarted ? word : static_cast<uint16_t>(word & cmdAlive);
    if (Link->Command.compare_exchange_weak(word, next, std::memory_order_acq_rel,
                                            std::memory_order_acquire))
      return;
  }
}

void TC1::RunLink() {
  Link->RunActive.store(1, std::memory_order_relaxed);
  Run = TakeRunParams(*Link);
  BeginReceive();
  BeginTriggers();
  LogBase = TickNow();
  Log.Clear();
  BeginFrameLog();
  // Every Start counts from each counter's MIN again; an adapter that comes
  // back within the run carries on where its frames left off.
  for (TSlotWork& work : Slots) work = TSlotWork{};
  RunFacts = TRunFacts{};
  try {
    RunAttempts();
  } catch (const std::exception& e) {
    // Nothing inside a run may end the worker: note it, close, and let the
    // run end as after Stop.
    LogLine(std::string("Worker error: ") + e.what());
    ClosePort();
  } catch (...) {
    LogLine("Worker error");
    ClosePort();
  }
  try {
    FlushLog();
  } catch (...) {
    Link->Command.fetch_and(static_cast<uint16_t>(~cmdFlushLog), std::memory_order_acq_rel);
  }
  ClearRunBits();
  Link->RunActive.store(0, std::memory_order_release);
}
