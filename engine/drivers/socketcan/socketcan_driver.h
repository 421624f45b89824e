#pragma once
// The SocketCAN driver behind the adapter seam (socketcan_adapter.h): the
// interface's link at the start and end of an attempt
// (socketcan_setup.cpp), the frames and error frames on its sockets
// (socketcan_transmit.cpp), and what it hears of the bus
// (socketcan_receive.cpp).

#include <cstdint>
#include <string>

#include "adapter_driver.h"
#include "can_frame_batch.h"
#include "can_link.h"
#include "can_link_restore.h"
#include "can_socket.h"
#include "driver_context.h"
#include "link_block.h"

// What the attempts of one run hand on to the next.
struct TSocketCanFacts : TRunMemory {
  // The interface was found up, brought up by others: it is theirs, and
  // this run never brings it up itself.
  bool InterfaceUpForOthers = false;
  // The bit timing the kernel refused for this run's interface (its
  // errno): not asked for again within the run.
  uint32_t SetupRefused = 0;
};

class TSocketCanAdapter : public TAdapterDriver {
 public:
  explicit TSocketCanAdapter(const TDriverContext& context)
      : c_(context), facts_(c_.Remembered<TSocketCanFacts>()), name_(context.Run.PortName) {}

  void Open() override;
  bool BringUp() override;
  bool SendFrame(const TCanFrame& frame) override;
  bool CountsFromEachBringUp() const override { return false; }
  bool Receives() const override { return true; }
  void ShutDown() override;
  void Close() override {
    sockets_.Close();
    batch_.Clear();
  }
  TLineWait WaitIdle(int wakeFd, const timespec& until, uint32_t& error) override;
  void LookAtBus() override {
    if (Hearing() && !c_.LineLost) ReadFrames(nullptr);
  }

 private:
  void AdapterLog(const std::string& text) {
    if (c_.Run.AdapterLog) c_.LogLine(text);
  }
  // A frame's line is made only while the log is on: at period 0 the
  // text would cost more than the frame's own exchange (and the test is
  // inline, the line out of it).
  void AdapterLogFrame(const char* what, const TRawFrame& frame) {
    if (c_.Run.AdapterLog) LogFrameLine(what, frame);
  }
  void LogFrameLine(const char* what, const TRawFrame& frame);
  void SetOsError(int error) { c_.Link.SetOsError(static_cast<uint32_t>(error)); }
  // An error of the frame socket: a link that went down or away ends the
  // attempt, as a serial line that hangs up does.
  void NoteSocketError(int error);
  // A generic failure is shown only where no error frame has said more.
  void NoteUnlessExplained(uint32_t code);
  bool Configure(const TCanLink& link);
  // The interface is up for the frames: what the sockets noted while it
  // was down (the kernel notes ENETDOWN on a socket bound to an interface
  // that is down) is past.
  bool Ready() {
    TCanSockets::TakePendingError(sockets_.FrameFd());
    TCanSockets::TakePendingError(sockets_.ErrorFd());
    return true;
  }
  bool SetBitTiming(const TCanLink& link);
  // The frame's first write failed with error: while the queue is full,
  // the write is tried again; true once it went in.
  bool WaitForRoom(const TRawFrame& frame, int error);
  bool AwaitConfirmation(const TRawFrame& frame);
  // Reads what waits on the frame socket; true when the confirmation of
  // `sent` (if given) was among it.
  bool ReadFrames(const TRawFrame* sent);
  void ReadErrorFrames();
  // Sleeps until a socket has something or timeoutMs has passed; false
  // when the attempt is over (the link gone).
  bool WaitForSockets(short frameEvents, int timeoutMs);
  // Whatever came since the last look: other nodes' traffic, confirmations
  // that came too late, errors; and now and then the controller's state.
  void LookAtSockets();

  // --- What the run hears (socketcan_receive.cpp).
  bool Hearing() const { return c_.Bus != nullptr; }
  // A frame read that is not the confirmation waited for, with the
  // kernel's flags and what it said beside it: into the run's bus.
  void Hear(const TRawFrame& frame, int flags, const TFrameMeta& meta) {
    if (Hearing()) HearFrame(frame, flags, meta);
  }
  void HearFrame(const TRawFrame& frame, int flags, const TFrameMeta& meta);
  // An error frame: into the bus, counted by class, and what it tells of
  // the controller's state and counters.
  void HearError(const can_frame& frame, const TFrameMeta& meta);
  // The drops a socket's frame told (its count so far, kept in kept).
  void NoteDrops(uint32_t& kept, uint32_t told);
  // The controller's state and error counters as the kernel's link tells
  // them, looked at once a second at most.
  void LookAtLink(uint32_t now);
  void NoteLinkStatus(const TCanLink& link);

  TDriverContext c_;
  TSocketCanFacts& facts_;
  const std::string name_;
  TCanSockets sockets_;
  TCanLink found_;             // as this attempt's bring-up found it
  bool carriesFd_ = true;      // its MTU takes CAN FD frames
  // What this attempt changed on the link (as found_), until put back.
  TCanLinkChange change_;
  uint32_t loggedProblems_ = 0;
  // What the first read after a frame's write took in: kept, so that no
  // frame has a buffer of its own to clear.
  TRawFrame received_;
  // The tick of the last look at what came in, before a frame is sent.
  uint32_t lookedAt_ = 0;
  bool lookedYet_ = false;
  // Frames read from the frame socket but not yet taken: those after a
  // confirmation wait for the next look, in their order.
  TFrameBatch batch_;
  TFrameMeta meta_;  // what came with received_
  // The run's kernel drops before this attempt's sockets, and those the
  // frame and error sockets have told of.
  uint64_t dropsBefore_ = 0;
  uint32_t frameDrops_ = 0;
  uint32_t errorDrops_ = 0;
  // The tick of the last look at the link's state and counters.
  uint32_t linkLookedAt_ = 0;
  bool linkLookedYet_ = false;
};
