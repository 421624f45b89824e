#pragma once
// The adapter's side of slcan: the answer to each command line, as the
// firmwares in the field give it (TSlcanStyle), with the channel's state
// (closed or open, the bit rate of S, time stamps on or off), the
// refusals the fault modes ask for, its status flags (F), and the frames
// of the other nodes on the bus (other_nodes.h) that an open channel
// passes on unasked.

#include <cstddef>
#include <cstdint>
#include <deque>
#include <random>
#include <vector>

#include "emulator_options.h"
#include "other_nodes.h"

using TBytes = std::vector<uint8_t>;

class TSlcanResponder {
 public:
  explicit TSlcanResponder(const TEmulatorOptions& options);

  // The answer to one command line (its CR included); empty for none.
  TBytes Answer(const TBytes& line);

  // The lines of the other nodes' frames on the bus up to `now`, as many
  // as fit in mostBytes (one frame at least, when mostBytes is not 0);
  // each frame that goes is added to `sent`.  Frames wait in the
  // adapter's receive queue meanwhile; when it is full the adapter loses
  // the newest, and its F answer then shows an overrun.  Nothing while the
  // channel is closed.
  TBytes BusTraffic(int64_t now, std::size_t mostBytes, std::mt19937& random, std::vector<TBusFrameSent>& sent);

  bool ChannelOpen() const { return open_; }

  // Frames a full queue held in the adapter's receive queue at most.
  static constexpr std::size_t kQueueFrames = 256;

 private:
  TBytes Reply(char letter, const TBytes& line);
  TBytes FrameReply(const TBytes& line);
  TBytes StatusReply();
  // The adapter's time stamp of a moment.
  uint16_t StampOf(int64_t nanos) const;

  const TEmulatorOptions& options_;
  TOtherNodes nodes_;
  std::deque<TBusFrameSent> queue_;  // frames from the bus not yet on the line
  std::vector<TBusFrameSent> taken_;
  bool open_ = false;
  bool stamps_ = false;        // frames carry time stamps (Z1)
  bool overrun_ = false;       // frames lost since F was last asked
  int64_t clockZero_ = 0;      // when the stamp clock read StampStartMs
  uint32_t bitRate_ = 500000;  // what an adapter runs at before any S
  uint64_t frames_ = 0;        // frames taken, for BelEveryNth
};

// True when the command line puts a frame on the bus (t, T, r, R).
bool IsSlcanFrameLine(const TBytes& line);

// A frame as the line an adapter sends for it, CR included: a data or
// remote frame with its time stamp if it has one.
std::string SlcanBusLine(const TSlcanFrame& frame);
