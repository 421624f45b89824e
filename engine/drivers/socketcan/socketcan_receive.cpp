// What a SocketCAN run hears of the bus: every frame its sockets bring
// that is not the confirmation it waits for, each with the kernel's time
// stamp and whose it was; the controller's error frames, counted by class;
// the frames the kernel dropped; the controller's state and error
// counters.  All of it goes to the run's bus sink, which never waits.

#include "socketcan_driver.h"

#include <linux/can/error.h>

#include "can_bus_frame.h"
#include "tick.h"

namespace {

// The kernel's link is asked for the controller's state and counters this
// often at most: error frames tell of changes as they come, where the
// controller sends them.
constexpr uint32_t kLinkLookEveryMs = 1000;

}  // namespace

void TSocketCanAdapter::HearFrame(const TRawFrame& frame, int flags, const TFrameMeta& meta) {
  c_.Bus->Heard(BusFrameOf(frame, flags, meta.WallNs));
  if (meta.Drops != frameDrops_) NoteDrops(frameDrops_, meta.Drops);
}

void TSocketCanAdapter::HearError(const can_frame& frame, const TFrameMeta& meta) {
  TBusStatus& status = c_.Bus->Status();
  c_.Bus->Heard(ErrorBusFrameOf(frame, meta.WallNs));
  status.CountErrorFrame(frame.can_id & CAN_ERR_MASK);
  if (const std::optional<TControllerState> state = StateOfErrorFrame(frame))
    status.State.store(*state, std::memory_order_relaxed);
  if ((frame.can_id & CAN_ERR_CNT) != 0) {
    status.TxErrors.store(frame.data[6], std::memory_order_relaxed);
    status.RxErrors.store(frame.data[7], std::memory_order_relaxed);
  }
  if (meta.Drops != errorDrops_) NoteDrops(errorDrops_, meta.Drops);
}

void TSocketCanAdapter::NoteDrops(uint32_t& kept, uint32_t told) {
  // A frame queued before a later drop tells the smaller count.
  if (told <= kept || !Hearing()) return;
  kept = told;
  c_.Bus->Status().KernelDrops.store(dropsBefore_ + frameDrops_ + errorDrops_, std::memory_order_relaxed);
}

void TSocketCanAdapter::LookAtLink(uint32_t now) {
  // vcan and its kin have no controller, and so no state.
  if (!Hearing() || !found_.TakesBitTiming()) return;
  if (linkLookedYet_ && now - linkLookedAt_ < kLinkLookEveryMs) return;
  linkLookedAt_ = now;
  linkLookedYet_ = true;
  TCanLink link;
  if (ReadCanLink(name_, link) == 0) NoteLinkStatus(link);
}

void TSocketCanAdapter::NoteLinkStatus(const TCanLink& link) {
  if (!Hearing() || !link.TakesBitTiming()) return;
  TBusStatus& status = c_.Bus->Status();
  status.State.store(link.Up ? StateOfLink(link.State) : TControllerState::Stopped, std::memory_order_relaxed);
  if (link.HasErrorCounters) {
    status.TxErrors.store(link.ErrorCounters.txerr, std::memory_order_relaxed);
    status.RxErrors.store(link.ErrorCounters.rxerr, std::memory_order_relaxed);
  }
}
