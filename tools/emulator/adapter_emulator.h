#pragma once
// A CAN adapter on a pseudo-terminal, for tests and benchmarks: the program
// opens SlavePath() as its serial port; the emulator records every command
// frame with the moment it arrived and the line's settings, checks the
// command sequence, and answers each command with its echo, or not, as the
// fault modes say.  Start, Stop and HangUp are for one controlling thread;
// the read-outs may be called from any thread.

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "emulator_options.h"
#include "frame_record.h"
#include "other_nodes.h"

struct TEmulatorState;

class TAdapterEmulator {
 public:
  explicit TAdapterEmulator(TEmulatorOptions options);
  ~TAdapterEmulator();  // stops
  TAdapterEmulator(const TAdapterEmulator&) = delete;
  TAdapterEmulator& operator=(const TAdapterEmulator&) = delete;

  // Opens the pseudo-terminal and starts answering; false (errno set) when
  // that fails or the emulator was started before.
  bool Start();
  // Ends the emulator; the device vanishes.  Never waits for the program,
  // which may still hold the port open.
  void Stop();
  // The device the program opens, e.g. "/dev/pts/3"; empty before Start.
  std::string SlavePath() const;

  // Every frame received, when the options keep a record; else empty.
  std::vector<TRecordedFrame> Frames() const;
  // How many frames were received, recorded or not.
  size_t FrameCount() const;
  // Waits until at least `count` frames were received; false on time-out.
  bool WaitForFrames(size_t count, std::chrono::milliseconds timeout) const;
  // What did not follow the adapter kind's sequence, one line per problem.
  std::vector<std::string> SequenceProblems() const;
  // slcan: the frames of the bus's other nodes passed on to the program,
  // in order, when the options keep a record; and how many, recorded or not.
  std::vector<TBusFrameSent> BusFrames() const;
  size_t BusFrameCount() const;

  // The device vanishes as if unplugged: the program's reads end and its
  // writes fail, and the device node is gone.  Frames stay readable.
  void HangUp();
  bool HungUp() const;

 private:
  std::unique_ptr<TEmulatorState> state_;
};
