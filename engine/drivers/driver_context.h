#pragma once
// What a driver is given, and all it is given: the run's parameters, the
// fields of the link block it reports through, the traffic log, whether the
// run is still wanted, the serial line for the kinds that speak over one,
// and what the run's attempts hand on to each other.  The worker fills one
// for every driver it makes; a driver never sees the worker itself.

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "bus_sink.h"
#include "run_params.h"
#include "serial_port.h"

// The link block's fields that a driver writes, and reads back: the link
// state, the system's error code and the adapter-level error with its
// argument (codes: link_block.h).
class TLinkReport {
 public:
  TLinkReport(std::atomic<int32_t>& state, std::atomic<uint32_t>& osError, std::atomic<uint32_t>& linkError,
              std::atomic<uint32_t>& linkErrorArg)
      : state_(state), osError_(osError), linkError_(linkError), linkErrorArg_(linkErrorArg) {}

  void SetState(int32_t state) { state_.store(state, std::memory_order_relaxed); }
  void SetOsError(uint32_t code) { osError_.store(code, std::memory_order_relaxed); }
  uint32_t OsError() const { return osError_.load(std::memory_order_relaxed); }
  // The argument is stored first, so that a reader who sees the code sees
  // its argument.
  void SetLinkError(uint32_t code, uint32_t argument = 0) {
    linkErrorArg_.store(argument, std::memory_order_relaxed);
    linkError_.store(code, std::memory_order_release);
  }
  void ClearLinkError() { linkError_.store(0, std::memory_order_relaxed); }
  uint32_t LinkError() const { return linkError_.load(std::memory_order_relaxed); }

 private:
  std::atomic<int32_t>& state_;
  std::atomic<uint32_t>& osError_;
  std::atomic<uint32_t>& linkError_;
  std::atomic<uint32_t>& linkErrorArg_;
};

// The serial line of the kinds that speak over one (the command adapters,
// slcan): the port as the factory makes it, its settings record as last
// read from or written to it, its time-outs.  The worker keeps them over
// the attempts, so that its log can name the line's rate after the driver
// of an attempt is gone.
struct TSerialLine {
  const TPortFactory& Factory;
  std::unique_ptr<ISerialPort>& Port;
  TPortSettings& Settings;
  TCommTimeouts& Timeouts;
};

// What a kind keeps over the attempts of one run.  Every attempt has a
// driver of its own; what the next attempt must know (a SocketCAN interface
// found up by others, a bit timing the kernel refused) a driver leaves
// here, and the worker keeps it until it takes up the next run.
class TRunMemory {
 public:
  virtual ~TRunMemory() = default;
};

struct TDriverContext {
  const TRunParams& Run;
  TLinkReport Link;
  // A line into the traffic log, stamped against the run's time base; kept
  // while a text log is on (Run.AdapterLog: the lines for ALOG only).
  std::function<void(const std::string&)> LogLine;
  // cmdRun or cmdFlushLog is set for this run (no later Start).
  std::function<bool()> RunWanted;
  // cmdRun is set for this run.
  std::function<bool()> RunRequested;
  TSerialLine Line;
  std::unique_ptr<TRunMemory>& RunMemory;
  // The line of this attempt has hung up or vanished (or the interface is
  // down or bus-off for good): nothing more can reach the adapter, and the
  // worker ends the attempt and opens the port afresh.
  bool& LineLost;
  // The tick at the start of the transmit loop's pass that sends the frame
  // under way: at period 0 a clock reading more for each frame would cost
  // a share of the frames.
  const uint32_t& PassTick;
  // Where the frames heard on the bus go; null when the run does not
  // receive (the operator turned it off), and then the driver passes them
  // over as it always has.
  TBusSink* Bus;
  // A driver that knows when the frame it confirmed was on the bus (the
  // kernel's time stamp of its own frame) leaves it here, on the wall clock
  // in nanoseconds; the worker clears it before each frame, and 0 means the
  // host's time of the confirmation.
  int64_t& ConfirmedWallNs;
  // The run's readers take its own frames, with that time: without, the
  // driver need not read the stamp of a confirmation at all.
  bool OwnFramesHeard = false;
  // Set by the worker while the driver sleeps in WaitIdle, once a frame
  // the driver handed to Bus owes an answer: the wait ends (Woken) as soon
  // as the driver is back from handing its frames over, rather than at its
  // time.
  const bool& WakeNow;
  // True while frames heard may owe answers: the idle wait takes each as it
  // comes rather than gathering a busy bus's frames for a while.
  const bool& HearPromptly;

  // A read or write failed with error: when that means the line is gone,
  // the error is the attempt's and LineLost is set.
  void NoteLineLost(uint32_t error);

  // The run's memory as the kind's own record, made on first use.
  template <class T>
  T& Remembered() {
    if (auto* kept = dynamic_cast<T*>(RunMemory.get())) return *kept;
    auto made = std::make_unique<T>();
    T& kept = *made;
    RunMemory = std::move(made);
    return kept;
  }
};
