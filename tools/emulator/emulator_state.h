#pragma once
// What the emulator's thread shares with the emulator's owner.  The file
// descriptors are the thread's while it runs and the owner's otherwise.

#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "emulator_options.h"
#include "frame_record.h"
#include "other_nodes.h"

struct TEmulatorState {
  explicit TEmulatorState(TEmulatorOptions options) : Options(std::move(options)) {}

  // Closes the line (the device node vanishes) and tells the waiters.
  void CloseLine();
  // Gets the thread out of its wait to look at the requests.
  void WakeThread() const;

  const TEmulatorOptions Options;
  int Master = -1;
  int Slave = -1;  // kept open so that the line and its settings outlive the program's close
  int Wake = -1;   // eventfd
  std::thread Thread;
  bool Started = false;

  // Under Mutex.
  mutable std::mutex Mutex;
  mutable std::condition_variable Changed;
  std::string SlavePath;
  std::vector<TRecordedFrame> Frames;  // empty unless Options.Record
  size_t FrameCount = 0;               // every frame received, recorded or not
  std::vector<TBusFrameSent> BusFrames;  // slcan: the other nodes' frames passed on; empty unless Options.Record
  size_t BusFrameCount = 0;
  std::vector<std::string> Problems;
  bool StopWanted = false;
  bool HangUpWanted = false;
  bool HungUp = false;
};
