#pragma once
// What the emulated adapter is, and how badly it may behave.

#include <cstdint>
#include <set>

enum class TAdapterKind { Ostrik, Varnel, Slcan };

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
};
