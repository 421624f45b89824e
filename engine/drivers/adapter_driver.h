#pragma once
// The one seam between a run and the kind of adapter it speaks to.  Every
// kind opens its line, readies the adapter, puts single CAN frames on the
// bus and says whether each was confirmed, and puts everything back at the
// end; the run loop with its retries, the schedule, the counts, counters,
// edits and logs are the worker's, the same for every kind.  A driver is
// made for one attempt from a TDriverContext (driver_context.h), and sees
// nothing of the worker beyond it.

#include <cstdint>
#include <ctime>

#include "can_frame.h"
#include "driver_context.h"
#include "serial_port.h"

// The longest a frame may take to be confirmed: a command adapter's echo
// gets six reads of 100 ms, and a SocketCAN interface as long.
inline constexpr uint32_t kEchoBoundMs = 600;

class TAdapterDriver {
 public:
  virtual ~TAdapterDriver() = default;

  // Takes the line into use and sets it up; a failure leaves its code in
  // the link block's OsError (the worker has set State to lsPortOpen).
  virtual void Open() = 0;
  // Readies the adapter for frames; false ends the attempt.
  virtual bool BringUp() = 0;
  // One CAN frame; true once the adapter confirmed it, the only case in
  // which it counts as sent.  A kind that carries no CAN FD sends no FD
  // frame at all (false): never one cut down to a classic frame.
  virtual bool SendFrame(const TCanFrame& frame) = 0;
  // Whether a bring-up starts the counts of the run afresh (an adapter
  // brought up anew), or they go on over the run's attempts, as on a
  // network interface that comes back under its name.
  virtual bool CountsFromEachBringUp() const { return true; }
  // Whether the kind hears the bus: other nodes' frames, which it hands to
  // the context's Bus.  The command adapters' command set has no receive.
  virtual bool Receives() const { return false; }
  // Puts the adapter back to rest; run even after a failed bring-up.
  virtual void ShutDown() = 0;
  // Gives the line back; never fails visibly.
  virtual void Close() = 0;
  // Sleeps while no frame is due: until `until` on CLOCK_MONOTONIC, until
  // wakeFd (the window's doorbell) becomes readable, or until the line is
  // gone (Gone, with its errno in error).
  virtual TLineWait WaitIdle(int wakeFd, const timespec& until, uint32_t& error) = 0;
  // Takes in what the bus brought meanwhile, without waiting: for a worker
  // that spins rather than sleeps (the last stretch before a frame falls
  // due, precise timing) or is about to send a frame while a frame heard
  // may owe an answer first.  A kind that hears nothing has nothing to take.
  virtual void LookAtBus() {}
};
