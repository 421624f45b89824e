#include "can_bus_frame.h"

#include <linux/can/error.h>
#include <linux/can/netlink.h>
#include <sys/socket.h>

#include <algorithm>
#include <cstring>

namespace {

int64_t StampOr(int64_t stampNs) { return stampNs != 0 ? stampNs : WallNowNs(); }

}  // namespace

TBusFrame BusFrameOf(const TRawFrame& raw, int flags, int64_t stampNs) {
  const canfd_frame& f = raw.Frame;
  TBusFrame seen;
  TCanFrame& frame = seen.Frame;
  frame.CanId = (f.can_id & CAN_EFF_FLAG) != 0 ? ((f.can_id & CAN_EFF_MASK) | 0x80000000u) : (f.can_id & CAN_SFF_MASK);
  frame.Fd = raw.Fd;
  if (raw.Fd) {
    frame.Brs = (f.flags & CANFD_BRS) != 0;
    if (f.flags & CANFD_ESI) seen.Marks |= kBusEsi;
  }
  const uint8_t most = raw.Fd ? CANFD_MAX_DLEN : CAN_MAX_DLEN;
  frame.Length = std::min(f.len, most);
  if (!raw.Fd && (f.can_id & CAN_RTR_FLAG) != 0) {
    // A remote frame asks for its length and carries nothing.
    seen.Marks |= kBusRemote;
  } else {
    std::memcpy(frame.Data, f.data, frame.Length);
  }
  if ((flags & MSG_CONFIRM) != 0) {
    seen.Direction = TBusDirection::Tx;
  } else if ((flags & MSG_DONTROUTE) != 0) {
    seen.Marks |= kBusLocal;
  }
  if (stampNs != 0) seen.Marks |= kBusStamped;
  seen.WallNs = StampOr(stampNs);
  return seen;
}

TBusFrame ErrorBusFrameOf(const can_frame& frame, int64_t stampNs) {
  TBusFrame seen;
  seen.Marks = kBusError | (stampNs != 0 ? kBusStamped : 0);
  seen.ErrorClass = frame.can_id & CAN_ERR_MASK;
  seen.Frame.CanId = seen.ErrorClass;
  seen.Frame.Length = CAN_MAX_DLEN;
  std::memcpy(seen.Frame.Data, frame.data, CAN_MAX_DLEN);
  seen.WallNs = StampOr(stampNs);
  return seen;
}

std::optional<TControllerState> StateOfErrorFrame(const can_frame& frame) {
  const canid_t classes = frame.can_id & CAN_ERR_MASK;
  if (classes & CAN_ERR_BUSOFF) return TControllerState::BusOff;
  if (classes & CAN_ERR_CRTL) {
    const uint8_t status = frame.data[1];
    if (status & (CAN_ERR_CRTL_RX_PASSIVE | CAN_ERR_CRTL_TX_PASSIVE)) return TControllerState::ErrorPassive;
    if (status & (CAN_ERR_CRTL_RX_WARNING | CAN_ERR_CRTL_TX_WARNING)) return TControllerState::ErrorWarning;
    if (status & CAN_ERR_CRTL_ACTIVE) return TControllerState::ErrorActive;
  }
  if (classes & CAN_ERR_RESTARTED) return TControllerState::ErrorActive;
  return std::nullopt;
}

TControllerState StateOfLink(uint32_t canState) {
  switch (canState) {
    case CAN_STATE_ERROR_ACTIVE: return TControllerState::ErrorActive;
    case CAN_STATE_ERROR_WARNING: return TControllerState::ErrorWarning;
    case CAN_STATE_ERROR_PASSIVE: return TControllerState::ErrorPassive;
    case CAN_STATE_BUS_OFF: return TControllerState::BusOff;
    case CAN_STATE_STOPPED:
    case CAN_STATE_SLEEPING: return TControllerState::Stopped;
    default: return TControllerState::Unknown;
  }
}
