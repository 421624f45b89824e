#pragma once
// What a port reports of the bus beside its frames: frames the kernel had
// to drop, the controller's error frames by class, its state and error
// counters, an adapter's status flags.  The worker writes, the window and
// the command line read; every field is an atomic of its own, and each
// run starts them afresh.

#include <atomic>
#include <cstdint>
#include <string>
#include <string_view>

// The classes of an error frame, as bit n of its class word: the CAN_ERR_*
// bits of the identifier of a SocketCAN error frame.
enum TErrorClass : int {
  ecTxTimeout = 0,  // transmission timed out
  ecLostArbitration,
  ecController,     // controller problems: overflow, warning, passive (data[1])
  ecProtocol,       // protocol violations: bit, form, stuff error (data[2], data[3])
  ecTransceiver,
  ecNoAck,          // no acknowledgement: nobody else on the bus
  ecBusOff,
  ecBusError,
  ecRestarted,      // the controller was restarted
  ecCounters,       // error counters in data[6], data[7]
  kErrorClasses
};

// "bus-off", "no-ack", ...: a class as the status line and the logs name it.
std::string_view ErrorClassName(int errorClass);

// The controller's state, where the port tells it.
enum class TControllerState : uint8_t { Unknown, ErrorActive, ErrorWarning, ErrorPassive, BusOff, Stopped };
std::string_view ControllerStateName(TControllerState state);

// The status flags of an slcan adapter's F answer.
inline constexpr uint8_t kSlcanRxFull = 0x01;
inline constexpr uint8_t kSlcanTxFull = 0x02;
inline constexpr uint8_t kSlcanErrorWarning = 0x04;
inline constexpr uint8_t kSlcanDataOverrun = 0x08;
inline constexpr uint8_t kSlcanErrorPassive = 0x20;
inline constexpr uint8_t kSlcanArbitrationLost = 0x40;
inline constexpr uint8_t kSlcanBusError = 0x80;
// "overrun, error-passive": the flags set, by name, in the order of their
// bits; "none" for none.
std::string SlcanFlagsText(uint8_t flags);

struct TBusStatus {
  // Frames the kernel dropped on the receiving socket (SO_RXQ_OVFL).
  std::atomic<uint64_t> KernelDrops{0};
  // Frames the port's own reader dropped: lines it could not take as
  // frames (a length the kind does not allow), an adapter's overrun.
  std::atomic<uint64_t> PortDrops{0};
  std::atomic<uint64_t> ErrorFrames[kErrorClasses] = {};
  std::atomic<TControllerState> State{TControllerState::Unknown};
  // The controller's transmit and receive error counters; -1: not told.
  std::atomic<int32_t> TxErrors{-1};
  std::atomic<int32_t> RxErrors{-1};
  // An slcan adapter's last F flags (kSlcan...), and whether it told any.
  std::atomic<uint8_t> AdapterFlags{0};
  std::atomic<bool> AdapterFlagsKnown{false};

  // Worker: the start of a run.
  void Clear();
  // Worker: one error frame of these classes (bit n: class n).
  void CountErrorFrame(uint32_t classes);
};
