#pragma once
// The one record shared by the window thread and the worker thread.
//
// Field order and widths follow the record the two sides agree on; the
// fields where the two threads meet are atomics.  Everything else is written
// by one side while the other is known not to read it.

#include <atomic>
#include <cstdint>
#include <string>
#include <string_view>

#include "can_frame.h"
#include "log_format.h"
#include "run_params.h"
#include "short_string.h"
#include "wake_signal.h"

// Values and bits of the command word.
inline constexpr uint16_t cmdRun = 0x0001;
inline constexpr uint16_t cmdFlushLog = 0x0002;
inline constexpr uint16_t stWorkerDone = 0x2000;
inline constexpr uint16_t cmdAlive = 0x8000;

// Link state codes.
inline constexpr int32_t lsIdle = 0;
inline constexpr int32_t lsPortOpen = 1;
inline constexpr int32_t lsExchange = 4;
inline constexpr int32_t lsAdapterInit = 6;

// The adapter-level error codes of LinkError (texts: link_error.h).  7: a
// command frame written short or not echoed.
inline constexpr uint32_t leTxdError = 7;
// slcan: a command the adapter refused with BEL (the argument: the command,
// PackCommand), a frame it refused, a command it left unanswered, a CAN bit
// rate with no S code (the argument: the rate).
inline constexpr uint32_t leSlcanRefused = 20;
inline constexpr uint32_t leSlcanFrameRefused = 21;
inline constexpr uint32_t leSlcanNoAnswer = 22;
inline constexpr uint32_t leSlcanNoRate = 23;

// SocketCAN interfaces (texts: can_link_error.cpp; the argument as noted).
inline constexpr uint32_t leCanNoStack = 40;       // the kernel has no CAN_RAW sockets
inline constexpr uint32_t leCanDown = 41;          // down (ENETDOWN), or taken down by others
inline constexpr uint32_t leCanNeedsSetup = 42;    // down, and not ours to set up (1: it takes a bit rate)
inline constexpr uint32_t leCanOtherRate = 43;     // up at another bit rate (that rate)
inline constexpr uint32_t leCanBusOff = 44;        // found bus-off with no restart of its own to come
inline constexpr uint32_t leCanSetupRefused = 45;  // the bit timing not taken (OsError says why)
inline constexpr uint32_t leCanErrorFrame = 46;    // an error frame (its problems, can_error_frame.h)
inline constexpr uint32_t leCanQueueFull = 47;     // no room in the transmit queue in time
inline constexpr uint32_t leCanNotConfirmed = 48;  // a frame written but not confirmed in time
inline constexpr uint32_t leCanFdOff = 49;         // up with CAN FD off, a data bit rate asked for
inline constexpr uint32_t leCanOtherDataRate = 50; // up with CAN FD at another data bit rate (that rate)
inline constexpr uint32_t leCanNoFd = 51;          // an FD frame, the interface classic only (1: a controller)

// The FD flags of a slot's frame (TMessageSlot::Kind): a CAN FD frame, and
// one whose data phase goes at the data bit rate (bit-rate switching).
inline constexpr uint8_t kSlotFd = 0x01;
inline constexpr uint8_t kSlotBrs = 0x02;

struct TMessageSlot {
  std::atomic<uint8_t> Enabled;    // window writes (grid, loader), worker reads every pass
  // The frame itself: identifier, period, data, lengths, rules and FD flags
  // may be edited by the window while the worker sends, so they are
  // atomics under Version (see frame_content.h) and the worker never sends
  // a frame that is half old and half new.
  std::atomic<uint32_t> CanId;     // bit 31 marks a 29-bit identifier
  std::atomic<uint32_t> SentCount; // worker writes, grid reads
  uint32_t LastSent;               // worker only
  std::atomic<uint32_t> Period;    // milliseconds
  std::atomic<uint8_t> Data[kMaxFdLength];  // up to 8 bytes in a classic frame, 64 in an FD frame
  std::atomic<uint8_t> Dlc;     // bytes shown
  std::atomic<uint8_t> Length;  // bytes sent
  std::atomic<uint64_t> Rules;  // counter and checksum, PackRules
  std::atomic<uint32_t> Version;  // odd while the window rewrites the frame
  // The data bytes of the last frame the adapter confirmed, counter and
  // checksum included, eight to a word, byte 0 lowest: the worker writes
  // them under SentVersion, the grid reads them (frame_content.h).
  std::atomic<uint64_t> SentData[kMaxFdLength / 8];
  std::atomic<uint8_t> Kind;          // kSlotFd, kSlotBrs; under Version
  std::atomic<uint32_t> SentVersion;  // odd while the worker writes SentData
};

struct TLinkBlock {
  // The folder the log files go to, with its trailing '/'.  Kept whole,
  // however deep it lies: a cut path would send the logs somewhere the
  // operator never looks.  Written once before the worker exists.
  std::string ExeDir;
  TShortString PortName;
  uint32_t Rto;
  uint32_t CanBaud;
  uint32_t SamplePoint;
  uint32_t SjwPercent;
  std::atomic<uint16_t> Command;
  std::atomic<int32_t> State;
  std::atomic<uint32_t> OsError;
  std::atomic<uint32_t> LinkError;
  bool AdapterLog;
  bool CanLog;
  uint8_t AdapterKind;  // ak...
  TMessageSlot Messages[256];
  uint8_t MessageCount;

  // Hand-over of the run parameters.  Start may be pressed while the worker
  // is still winding the previous run down, so the parameters are written
  // and copied under this guard, and every Start gets a new serial: the
  // worker ends a run whose serial is no longer the current one and starts
  // the new run cleanly instead of carrying the old one on.
  std::atomic_flag ParamGuard;
  std::atomic<uint32_t> StartSerial;

  // 1 from the moment the worker takes a run up until that run has ended
  // (log written, command bits cleared).  The window loads a template only
  // while this is 0, so the table never changes under a run that is still
  // winding down.
  std::atomic<uint8_t> RunActive;

  // For the command line, which must not report a loss as success; the
  // window shows the same through OsError.  Worker writes, read once the
  // worker has ended.  LogWriteError: the errno of the last log file write
  // that failed, 0 once a write has got its lines out.  FailedAttempts:
  // the attempts that ended while the run was still wanted, each one
  // followed by a retry.
  std::atomic<uint32_t> LogWriteError;
  std::atomic<uint32_t> FailedAttempts;

  // What a LinkError code needs for its text beyond the run's parameters
  // (a bit rate, a command): worker writes before the code, readers load it
  // after the code.
  std::atomic<uint32_t> LinkErrorArg;

  // Rung whenever the window changes something the worker must see at
  // once (the command word, an enable box, a frame): the transmit loop
  // sleeps on it while no frame is due.
  TWakeSignal Wake;

  // Run settings beside the others above, handed over the same way.
  TLogFormat LogFormat;  // the form of the CAN log (CLOG)
  bool PreciseTiming;    // the transmit loop spins for the whole run
  uint32_t DataBaud;         // CAN FD's data phase: bit/s, 0 = none asked for
  uint32_t DataSamplePoint;  // and its sample point in percent, 0 = the default
};

// Window side: write the parameters and give them a new serial.  The caller
// stores cmdRun afterwards (a release store), as Start always has.
void PublishRunParams(TLinkBlock& block, const TRunParams& params);

// Worker side: a consistent copy of the parameters of the latest Start.
TRunParams TakeRunParams(TLinkBlock& block);

// Window side: one store of the whole command word (a release, so that
// what was written before it is complete when the worker sees it), and the
// worker woken to look at it.
void StoreCommand(TLinkBlock& block, uint16_t word);

// Window side: switches slot k on or off; the worker is woken only when the
// flag really changes, so that repainting the grid costs it nothing.
void SetSlotEnabled(TLinkBlock& block, int k, bool enabled);

// Window side of the close: asks the worker to end.  Returns true when the
// caller must wait until Command reads stWorkerDone; false when the worker
// had not started (it then ends by itself at once) or had already ended.
// One atomic exchange, so the request can never slip in between the
// worker's start and a look at the word.
bool RequestWorkerEnd(TLinkBlock& block);
