#pragma once
// What the emulated adapter is, and how badly it may behave.

#include <cstdint>
#include <memory>
#include <set>
#include <vector>

#include "slcan_protocol.h"

enum class TAdapterKind { Ostrik, Varnel, Slcan };

// A frame another node of an slcan adapter's bus sends every PeriodMs.
struct TBusFrameSpec {
  TSlcanFrame Frame;
  uint32_t PeriodMs = 100;
};

// A recording's frames as other nodes put them on the bus again: each at
// its time since the recording's first frame (bus_replay.h).
struct TReplayFrame {
  int64_t Micros = 0;
  TSlcanFrame Frame;
};
using TBusReplay = std::vector<TReplayFrame>;

// How an slcan adapter answers a frame, as the firmwares in the field do.
enum class TSlcanStyle {
  Queued,  // z (Z for a 29-bit frame) once queued, BEL when it cannot queue
  Done,    // a bare CR
  None,    // nothing; only V (the version) is answered
};

struct TEmulatorOptions {
  TAdapterKind Kind = TAdapterKind::Ostrik;
  // Reply only once the serial line would have carried the command and
  // the reply at the line's baud rate (10 bits per byte); otherwise at once.
  bool LineModel = false;
  // Keep every command frame received and every sequence problem, for
  // Frames() and SequenceProblems().  A stand-in that runs for hours keeps
  // none: a record grows with every frame.
  bool Record = true;

  // --- Fault modes.  A command left unanswered gets no reply at all.
  bool Silent = false;            // never answer
  std::set<uint8_t> NeverEcho{};  // codes never answered
  int ForeignRepliesFirst = 0;    // frames with another code before each echo
  bool ZeroCodeReply = false;     // a frame with code 0 before each echo
  int EchoDelayMs = 0;            // wait before answering
  // Further wait before answering a set-up command (any but a CAN frame),
  // as an adapter that resets and programs its CAN controller takes time.
  int SetUpDelayMs = 0;
  bool Babble = false;            // random bytes now and then, also inside replies
  int HangUpAfterFrames = -1;     // the device vanishes on this many commands, the last unanswered; -1: never
  int EchoEveryNth = 1;           // answer the 1st, (N+1)th, (2N+1)th... command only
  uint32_t Seed = 1;              // for everything random

  // --- slcan.  Babble is then the traffic of a bus at full load, sent while
  // the channel is open; Silent leaves even V unanswered, as a dead adapter.
  TSlcanStyle Replies = TSlcanStyle::Queued;
  std::set<char> BelTo{};  // commands refused with BEL, by their letter (O, S, t, T, ...)
  int BelEveryNth = 0;     // every Nth frame refused with BEL, as a full queue; 0: none

  // --- slcan: the other nodes of the bus, whose frames an open channel
  // passes on unasked (beside Babble's bus at full load).
  std::vector<TBusFrameSpec> BusFrames{};       // a simple generator: each frame at its period
  std::shared_ptr<const TBusReplay> Replay{};   // a recording replayed at its times
  int ReplayLoops = 1;                          // how often; 0: over and over
  // The frames carry the adapter's time stamp (as after Z1; Z0 and Z1
  // switch it), in milliseconds of a clock that reads StampStartMs when
  // the emulator starts and wraps at 60000.
  bool TimeStamps = false;
  int StampStartMs = 0;
  // What F answers: the flags of bus_status.h; the overrun flag (08) comes
  // on by itself once the adapter had to drop frames of the bus.
  uint8_t StatusFlags = 0;
};

// Whether the options put other nodes on an slcan adapter's bus.
inline bool HasOtherNodes(const TEmulatorOptions& o) { return o.Babble || !o.BusFrames.empty() || o.Replay; }
