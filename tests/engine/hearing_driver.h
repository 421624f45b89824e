#pragma once
// A driver that hears a bus written in a script: frames handed to the
// context's Bus at their moments, as a real driver reads them while it
// sleeps in WaitIdle (whose wait goes on after each frame until its end,
// the doorbell, or the worker's word that an answer is owed) and while it
// waits for a confirmation.  Every frame sent is
// confirmed at once and kept with the tick it went at.  The run is stopped
// once the script's time is up.

#include <poll.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <ctime>
#include <functional>
#include <thread>
#include <vector>

#include "adapter_driver.h"
#include "link_block.h"
#include "tick.h"

struct THeardAt {
  uint32_t AtMs = 0;  // after the script's start
  TBusFrame Frame;
};

struct TSentAt {
  TCanFrame Frame;
  uint32_t Tick = 0;
};

struct TBusScript {
  std::vector<THeardAt> Heard;  // in order of AtMs
  uint32_t EndMs = 200;         // the run is stopped then
  std::vector<TSentAt> Sent;
  std::vector<uint32_t> HeardTicks;  // when each frame of Heard was handed over
  // For each frame heard in WaitIdle: whether the worker asked for the wait
  // to end once it was handed over.
  std::vector<bool> EndedTheWait;
  // Whether the worker asked for frames to be heard promptly, at each wait.
  std::vector<bool> Promptly;
  // Called after each frame sent, with the frame.
  std::function<void(const TCanFrame&)> OnSent;
  // How long each frame takes to be confirmed, as on a slow bus.
  uint32_t SendMs = 0;
};

class THearingDriver : public TAdapterDriver {
 public:
  THearingDriver(const TDriverContext& context, TLinkBlock& block, TBusScript& script)
      : c_(context), block_(block), script_(script), start_(TickNow()) {}

  void Open() override {}
  bool BringUp() override { return true; }
  bool Receives() const override { return true; }
  void ShutDown() override {}
  void Close() override {}

  bool SendFrame(const TCanFrame& frame) override {
    if (script_.SendMs != 0) std::this_thread::sleep_for(std::chrono::milliseconds(script_.SendMs));
    HearDue(false);
    script_.Sent.push_back({frame, TickNow()});
    if (script_.OnSent) script_.OnSent(frame);
    return true;
  }

  void LookAtBus() override { HearDue(false); }

  TLineWait WaitIdle(int wakeFd, const timespec& until, uint32_t&) override {
    script_.Promptly.push_back(c_.HearPromptly);
    for (;;) {
      HearDue(true);
      if (c_.WakeNow) return TLineWait::Woken;
      pollfd bell{wakeFd, POLLIN, 0};
      const int64_t left = NanosUntil(until);
      const int ms = static_cast<int>(std::clamp<int64_t>(left / 1000000, 0, 1));
      if (::poll(&bell, 1, ms) > 0) return TLineWait::Woken;
      if (NanosUntil(until) <= 0) return TLineWait::TimedOut;
    }
  }

 private:
  static int64_t NanosUntil(const timespec& until) {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return (int64_t{until.tv_sec} - now.tv_sec) * 1000000000LL + (until.tv_nsec - now.tv_nsec);
  }

  // Hands over the frames whose moment has come, inside a wait or not.
  void HearDue(bool waiting) {
    const uint32_t elapsed = TickNow() - start_;
    if (elapsed >= script_.EndMs) block_.Command.store(cmdAlive, std::memory_order_release);
    while (next_ < script_.Heard.size() && script_.Heard[next_].AtMs <= elapsed) {
      const bool before = waiting && c_.WakeNow;
      script_.HeardTicks.push_back(TickNow());
      c_.Bus->Heard(script_.Heard[next_++].Frame);
      if (waiting) script_.EndedTheWait.push_back(!before && c_.WakeNow);
    }
  }

  TDriverContext c_;
  TLinkBlock& block_;
  TBusScript& script_;
  uint32_t start_;
  std::size_t next_ = 0;
};
