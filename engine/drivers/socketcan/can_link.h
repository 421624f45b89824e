#pragma once
// A CAN network interface's link as the kernel reports it through
// rtnetlink (what `ip -details link show can0` prints), and the changes
// this program makes to it (bit timing, up, down), as `ip link` makes
// them.  Not through libsocketcan: it prints on standard error (the
// command line's status lines) whenever an attribute is missing, which is
// normal here (vcan has no bit timing, a controller never set up has no
// rate yet), and its perror() loses the kernel's errno whenever standard
// error is not open for reading too (a pipe, a file).

#include <linux/can/netlink.h>

#include <cstddef>
#include <cstdint>
#include <string>

// A bit rate the kernel reports for an interface whose adapter was set to
// its rate by other means (slcand -s6), which it does not know: this, or 0.
inline constexpr uint32_t kCanBitRateUnknown = 0xFFFFFFFFu;

struct TCanLink {
  bool Up = false;
  std::string Kind;  // "can" for controllers (can-dev), "vcan", "vxcan", ...
  // The bit timing the controller is set to; BitTiming.bitrate 0: none set.
  bool HasBitTimingConst = false;  // it is set as time quanta (not from a fixed list)
  can_bittiming BitTiming{};
  uint32_t State = CAN_STATE_STOPPED;  // CAN_STATE_...
  uint32_t RestartMs = 0;               // 0: no restart after bus-off by itself
  uint32_t Mtu = 0;                     // 16: classic frames only; 72: CAN FD too; 0: not told
  uint32_t CtrlMode = 0;                // CAN_CTRLMODE_... in effect
  // CAN FD's data phase, as BitTiming; bitrate 0: none set.
  bool HasDataBitTimingConst = false;
  can_bittiming DataBitTiming{};
  // The controller's transmit and receive error counters, where its driver
  // tells them.
  bool HasErrorCounters = false;
  can_berr_counter ErrorCounters{};

  // Controllers have bit timing; vcan and vxcan carry frames at no rate.
  bool TakesBitTiming() const { return Kind == "can"; }
  bool FdOn() const { return (CtrlMode & CAN_CTRLMODE_FD) != 0; }
  // The MTU says whether a socket may put CAN FD frames on the interface.
  bool CarriesFd() const { return Mtu != kClassicMtu; }
  static constexpr uint32_t kClassicMtu = 16;
  bool RateKnown() const { return BitTiming.bitrate != 0 && BitTiming.bitrate != kCanBitRateUnknown; }
  // The time quanta of one bit, 0 when the timing is not known as quanta.
  uint32_t QuantaPerBit() const;
};

// Reads the link of the interface; 0, or the errno (ENODEV: no such
// interface).
int ReadCanLink(const std::string& name, TCanLink& link);

// Takes the attributes of one RTM_NEWLINK message (header included);
// false when it is not one.
bool ParseLinkMessage(const void* message, std::size_t length, TCanLink& link);

// The bit timing of an interface that is down, all in one message: the
// nominal timing, and for CAN FD the data phase's too with the control
// mode's FD bit (set, or cleared) beside it.
struct TCanTiming {
  can_bittiming Nominal{};
  bool SetsFd = false;  // the FD bit is part of the change
  bool Fd = false;      // and is set (with Data) or cleared
  can_bittiming Data{};
};

// The timing asked of the kernel by rate: SJW in time quanta, 0 for the
// kernel's choice; sample points in tenths of a percent (0: the kernel's);
// dataBitRate 0: classic CAN, FD left as it is.
TCanTiming RateTiming(uint32_t bitRate, uint32_t samplePermille, uint32_t sjw, uint32_t dataBitRate,
                      uint32_t dataSamplePermille);
// The timing that puts back one read earlier exactly, quanta and all; FD
// as found when fdChanged.
TCanTiming FoundTiming(const TCanLink& found, bool fdChanged);
// The RTM_NEWLINK request of the interface with that index.
class TLinkMessage;
void PutCanTiming(TLinkMessage& request, const TCanTiming& timing);

// The changes, each 0 or the errno the kernel answered.
int SetCanTiming(const std::string& name, const TCanTiming& timing);
int StartCanLink(const std::string& name);
int StopCanLink(const std::string& name);

// True when this process may change links (CAP_NET_ADMIN in effect).
bool MayConfigureLinks();
