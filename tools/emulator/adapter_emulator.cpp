#include "adapter_emulator.h"

#include <fcntl.h>
#include <pty.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <cerrno>

#include "emulator_loop.h"
#include "emulator_state.h"

namespace {

// How long HangUp waits for the thread, which only ever blocks briefly.
constexpr std::chrono::seconds kHangUpWait{10};

bool KeepPrivate(int fd) { return fcntl(fd, F_SETFD, FD_CLOEXEC) == 0; }

}  // namespace

TAdapterEmulator::TAdapterEmulator(TEmulatorOptions options)
    : state_(std::make_unique<TEmulatorState>(std::move(options))) {}

TAdapterEmulator::~TAdapterEmulator() { Stop(); }

bool TAdapterEmulator::Start() {
  TEmulatorState& s = *state_;
  if (s.Started) {
    errno = EBUSY;
    return false;
  }
  s.Started = true;
  char name[256] = {};
  // The kernel's default settings stay: a fresh line is not raw until the program makes it so.
  if (openpty(&s.Master, &s.Slave, nullptr, nullptr, nullptr) != 0) return false;
  s.Wake = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  if (s.Wake < 0 || ttyname_r(s.Slave, name, sizeof name) != 0 || !KeepPrivate(s.Master) ||
      !KeepPrivate(s.Slave) || fcntl(s.Master, F_SETFL, O_NONBLOCK) != 0) {
    const int error = errno;
    Stop();
    errno = error;
    return false;
  }
  {
    std::lock_guard lock(s.Mutex);
    s.SlavePath = name;
  }
  s.Thread = std::thread(RunEmulatorLoop, std::ref(s));
  return true;
}

void TAdapterEmulator::Stop() {
  TEmulatorState& s = *state_;
  {
    std::lock_guard lock(s.Mutex);
    s.StopWanted = true;
  }
  s.WakeThread();
  if (s.Thread.joinable()) s.Thread.join();
  if (s.Master >= 0 || s.Slave >= 0) s.CloseLine();
  if (s.Wake >= 0) close(s.Wake);
  s.Wake = -1;
}

std::string TAdapterEmulator::SlavePath() const {
  std::lock_guard lock(state_->Mutex);
  return state_->SlavePath;
}

std::vector<TRecordedFrame> TAdapterEmulator::Frames() const {
  std::lock_guard lock(state_->Mutex);
  return state_->Frames;
}

bool TAdapterEmulator::WaitForFrames(size_t count, std::chrono::milliseconds timeout) const {
  std::unique_lock lock(state_->Mutex);
  return state_->Changed.wait_for(lock, timeout, [&] { return state_->FrameCount >= count; });
}

size_t TAdapterEmulator::FrameCount() const {
  std::lock_guard lock(state_->Mutex);
  return state_->FrameCount;
}

std::vector<std::string> TAdapterEmulator::SequenceProblems() const {
  std::lock_guard lock(state_->Mutex);
  return state_->Problems;
}

std::vector<TBusFrameSent> TAdapterEmulator::BusFrames() const {
  std::lock_guard lock(state_->Mutex);
  return state_->BusFrames;
}

size_t TAdapterEmulator::BusFrameCount() const {
  std::lock_guard lock(state_->Mutex);
  return state_->BusFrameCount;
}

void TAdapterEmulator::HangUp() {
  TEmulatorState& s = *state_;
  if (!s.Thread.joinable()) {
    if (s.Master >= 0 || s.Slave >= 0) s.CloseLine();
    return;
  }
  {
    std::lock_guard lock(s.Mutex);
    s.HangUpWanted = true;
  }
  s.WakeThread();
  std::unique_lock lock(s.Mutex);
  s.Changed.wait_for(lock, kHangUpWait, [&] { return s.HungUp; });
}

bool TAdapterEmulator::HungUp() const {
  std::lock_guard lock(state_->Mutex);
  return state_->HungUp;
}
