// The frames of a SocketCAN interface: each written once, room waited
// for, counted when its own copy comes back confirmed; everything else the
// sockets bring (other nodes' frames, the controller's error frames) read
// meanwhile, and while the worker sleeps.

#include "socketcan_driver.h"

#include <poll.h>

#include <cerrno>
#include <ctime>
#include <optional>
#include <span>

#include "can_error_frame.h"
#include "tick.h"

namespace {

// While the queue is full the write is tried again this often.
constexpr int kRoomPollMs = 1;

// How often the sockets are looked at between frames sent back to back: an
// error frame is shown this much later at most.
constexpr uint32_t kLookEveryMs = 10;

// What came in one look at a socket is read in one go, but a bus that
// floods the socket may not keep the worker there for ever.
constexpr int kMostFramesPerLook = 4096;

// Frames that come less than this apart, while the worker sleeps, are
// read together: a bus at full load wakes it a thousand times a second
// at most, and a frame reaches the run's readers this much later at most.
constexpr long kGatherNs = 1000000;

// The moment ns from now on CLOCK_MONOTONIC, as TimeLeft takes it.
timespec MomentAfter(long ns) {
  timespec t{};
  clock_gettime(CLOCK_MONOTONIC, &t);
  t.tv_nsec += ns;
  if (t.tv_nsec >= 1000000000L) {
    t.tv_nsec -= 1000000000L;
    ++t.tv_sec;
  }
  return t;
}

// The error of the first of the two sockets (frames, error frames) that
// the kernel marked with one (the interface down or gone); 0: none.
int GoneError(std::span<const pollfd> watched) {
  for (const pollfd& p : watched) {
    if ((p.revents & (POLLERR | POLLHUP | POLLNVAL)) == 0) continue;
    const int pending = (p.revents & POLLNVAL) != 0 ? EBADF : TCanSockets::TakePendingError(p.fd);
    return pending != 0 ? pending : EIO;
  }
  return 0;
}

}  // namespace

void TSocketCanAdapter::NoteSocketError(int error) {
  if (error == ENETDOWN) {
    c_.Link.SetLinkError(leCanDown);
    c_.LineLost = true;
    SetOsError(error);
    return;
  }
  SetOsError(error);
  c_.NoteLineLost(static_cast<uint32_t>(error));
}

void TSocketCanAdapter::NoteUnlessExplained(uint32_t code) {
  const uint32_t shown = c_.Link.LinkError();
  if (shown == 0 || shown == leCanQueueFull || shown == leCanNotConfirmed) c_.Link.SetLinkError(code);
}

void TSocketCanAdapter::LogFrameLine(const char* what, const TRawFrame& frame) {
  c_.LogLine(what + CanFrameText(frame));
}

bool TSocketCanAdapter::SendFrame(const TCanFrame& wire) {
  if (c_.LineLost) return false;
  // An FD frame is never cut to a classic one: on an interface of the
  // classic MTU it waits, uncounted, until the operator mends the link.
  if (wire.Fd && !carriesFd_) {
    c_.Link.SetLinkError(leCanNoFd, found_.TakesBitTiming() ? 1 : 0);
    return false;
  }
  const TRawFrame frame = MakeCanFrame(wire);
  // Whatever came since the last look.  Looked at every few ticks (and so
  // before the first frame after a longer sleep): frames sent back to back
  // find the socket as the last confirmation's read left it, which took
  // whatever had come before it, and two more system calls a tick would
  // cost a run at period 0 a share of its frames.
  if (const uint32_t now = c_.PassTick; now - lookedAt_ >= kLookEveryMs || !lookedYet_) {
    lookedAt_ = now;
    lookedYet_ = true;
    LookAtSockets();
    LookAtLink(now);
    if (c_.LineLost) return false;
  }
  AdapterLogFrame("TxD: ", frame);
  // The usual case takes its two system calls and nothing more: the frame
  // written at once, and its confirmation the first frame that comes back
  // (a virtual interface confirms before the write returns).  Frames read
  // ahead come first: the confirmation is among them or after them.
  if (const int error = sockets_.Write(frame); error != 0 && !WaitForRoom(frame, error)) return false;
  if (batch_.Empty()) {
    // The confirmation's time stamp comes with it only where the run's own
    // frames are heard: at period 0 reading it would cost a share of the
    // frames.  Another node's frame read here instead then has the host's
    // time of reading (the summary's periods alone see it).
    int flags = 0;
    TFrameMeta* meta = c_.OwnFramesHeard ? &meta_ : nullptr;
    const int got = TCanSockets::Receive(sockets_.FrameFd(), received_, flags, meta);
    if (got > 0 && (flags & MSG_CONFIRM) != 0 && SameFrame(received_, frame)) {
      if (meta != nullptr) {
        c_.ConfirmedWallNs = meta_.WallNs;
        if (meta_.Drops != frameDrops_) NoteDrops(frameDrops_, meta_.Drops);
      }
      AdapterLogFrame("RxD: ", frame);
      return true;
    }
    if (got > 0 && Hearing()) HearFrame(received_, flags, meta != nullptr ? meta_ : TFrameMeta{});
    if (got < 0) NoteSocketError(-got);
  }
  return AwaitConfirmation(frame);
}

bool TSocketCanAdapter::WaitForRoom(const TRawFrame& frame, int error) {
  const uint32_t start = TickNow();
  for (bool waited = false;; waited = true) {
    if (error != ENOBUFS && error != EAGAIN) {
      // The socket's own note says more than the write (ENODEV for ENXIO).
      if (const int pending = TCanSockets::TakePendingError(sockets_.FrameFd()); pending != 0) error = pending;
      NoteSocketError(error);
      return false;
    }
    // A full queue: another program floods the interface, or the bus is
    // slower than the frames.  The frame waits for room; it is written
    // once, and never counted unless it went out.
    if (!waited) AdapterLog("TxD: transmit queue full, waiting for room");
    if (!c_.RunWanted()) return false;
    if (TickNow() - start >= kEchoBoundMs) {
      NoteUnlessExplained(leCanQueueFull);
      return false;
    }
    if (!WaitForSockets(0, kRoomPollMs)) return false;
    error = sockets_.Write(frame);
    if (error == 0) return true;
  }
}

bool TSocketCanAdapter::AwaitConfirmation(const TRawFrame& frame) {
  // A virtual interface confirms before the write returns: the clock is
  // read only when the confirmation has to be waited for.
  std::optional<uint32_t> start;
  for (;;) {
    // Also once the link is gone: a frame that went out just before is
    // confirmed in what the socket still holds.
    if (ReadFrames(&frame)) {
      AdapterLogFrame("RxD: ", frame);
      return true;
    }
    const uint32_t now = TickNow();
    if (!start) start = now;
    const uint32_t elapsed = now - *start;
    if (c_.LineLost) return false;
    if (elapsed >= kEchoBoundMs) {
      NoteUnlessExplained(leCanNotConfirmed);
      return false;
    }
    WaitForSockets(POLLIN, static_cast<int>(kEchoBoundMs - elapsed));
  }
}

bool TSocketCanAdapter::ReadFrames(const TRawFrame* sent) {
  int errors = 0;
  bool read = false;
  for (int n = 0; n < kMostFramesPerLook; ++n) {
    if (batch_.Empty()) {
      // A read that did not fill the batch found the socket empty: what
      // came since wakes the next wait, which is a system call less for
      // every frame of a bus whose frames come one by one.
      if (read && !batch_.Filled()) return false;
      read = true;
      const int got = batch_.Read(sockets_.FrameFd(), Hearing());
      // The kernel tells of the interface going down or away before the
      // frames queued on the socket, among them perhaps the confirmation
      // of a frame that did go out: those are read all the same.
      if (got < 0) {
        NoteSocketError(-got);
        if (++errors > 1) return false;
        read = false;
        continue;
      }
      if (got == 0) return false;
    }
    const TRawFrame& frame = batch_.Frame();
    const int flags = batch_.Flags();
    const TFrameMeta& meta = batch_.Meta();
    batch_.Take();
    // Only this socket's own frame, confirmed, is the one sent: other
    // nodes may send the same frame.  What was read after it waits in the
    // batch, so that the bus sees the frames in their order.
    if ((flags & MSG_CONFIRM) != 0 && sent && SameFrame(frame, *sent)) {
      c_.ConfirmedWallNs = meta.WallNs;
      if (meta.Drops != frameDrops_) NoteDrops(frameDrops_, meta.Drops);
      return true;
    }
    Hear(frame, flags, meta);
  }
  return false;
}

void TSocketCanAdapter::ReadErrorFrames() {
  TRawFrame raw;
  int flags = 0;
  TFrameMeta meta;
  TFrameMeta* told = Hearing() ? &meta : nullptr;
  for (int n = 0; n < kMostFramesPerLook && TCanSockets::Receive(sockets_.ErrorFd(), raw, flags, told) > 0; ++n) {
    if (raw.Fd) continue;
    const can_frame frame = raw.Classic();
    if (Hearing()) HearError(frame, meta);
    const uint32_t problems = ErrorFrameProblems(frame);
    if (problems == 0) continue;
    c_.Link.SetLinkError(leCanErrorFrame, problems);
    // A controller may report the same error thousands of times a second.
    if (problems != loggedProblems_)
      AdapterLog("RxD(error): " + CanFrameText(raw) + "(" + ErrorProblemsText(problems) + ")");
    loggedProblems_ = problems;
    // Bus-off with no restart of its own to come: the attempt ends, and
    // the next one takes the interface up afresh if it is this run's.
    if ((problems & cpBusOff) != 0 && found_.TakesBitTiming() && found_.RestartMs == 0) c_.LineLost = true;
  }
}

void TSocketCanAdapter::LookAtSockets() {
  ReadErrorFrames();
  ReadFrames(nullptr);
}

bool TSocketCanAdapter::WaitForSockets(short frameEvents, int timeoutMs) {
  pollfd watched[2] = {{sockets_.FrameFd(), frameEvents, 0}, {sockets_.ErrorFd(), POLLIN, 0}};
  const int ready = ::poll(watched, 2, timeoutMs);
  if (ready < 0) return errno == EINTR;
  if (const int gone = GoneError(watched); gone != 0) {
    NoteSocketError(gone);
    return false;
  }
  if (watched[1].revents & POLLIN) ReadErrorFrames();
  return !c_.LineLost;
}

TLineWait TSocketCanAdapter::WaitIdle(int wakeFd, const timespec& until, uint32_t& error) {
  // A run that receives wakes for the frames that come and reads them
  // soon (what it hears may not wait for the next frame sent); one that
  // does not leaves other nodes' frames on the socket until then.  An
  // error frame wakes the worker either way, and is shown.
  const short frameEvents = Hearing() ? POLLIN : 0;
  pollfd watched[3] = {{sockets_.FrameFd(), frameEvents, 0}, {sockets_.ErrorFd(), POLLIN, 0}, {wakeFd, POLLIN, 0}};
  if (Hearing()) {
    LookAtLink(TickNow());
    // Frames read ahead with the last confirmation are no longer waiting
    // on the socket: they would not wake the wait.
    if (!batch_.Empty()) ReadFrames(nullptr);
  }
  // While frames keep coming, the socket is looked at again only a
  // little after the last look, so that a busy bus costs a wake-up for
  // several frames rather than one each.
  std::optional<timespec> gatherUntil;
  for (;;) {
    timespec left = TimeLeft(until);
    const bool late = left.tv_sec == 0 && left.tv_nsec == 0;
    // A flood keeps the frame socket ready: the wait still ends in time
    // (as woken: the reading, not the timer, made it late).
    if (frameEvents != 0 && late) return TLineWait::Woken;
    watched[0].events = frameEvents;
    if (gatherUntil) {
      const timespec gather = TimeLeft(*gatherUntil);
      if (gather.tv_sec == 0 && gather.tv_nsec == 0) {
        gatherUntil.reset();
      } else {
        watched[0].events = 0;
        if (gather.tv_sec < left.tv_sec || (gather.tv_sec == left.tv_sec && gather.tv_nsec < left.tv_nsec)) left = gather;
      }
    }
    const int ready = ::ppoll(watched, 3, &left, nullptr);
    if (ready < 0 && errno == EINTR) continue;
    if (ready == 0) {
      if (gatherUntil) continue;
      return TLineWait::TimedOut;
    }
    const int gone = ready < 0 ? errno : GoneError(std::span(watched, 2));
    if (gone != 0) {
      error = static_cast<uint32_t>(gone);
      if (gone == ENETDOWN) c_.Link.SetLinkError(leCanDown);
      return TLineWait::Gone;
    }
    if (watched[1].revents & POLLIN) {
      ReadErrorFrames();
      // Bus-off for good: the transmit loop ends the attempt.
      if (c_.LineLost) return TLineWait::Woken;
    }
    if (watched[0].revents & POLLIN) {
      // As many as one look takes: the wait goes on until its end.
      ReadFrames(nullptr);
      if (c_.LineLost) return TLineWait::Woken;
      // A frame read owes an answer: the wait ends for it.
      if (c_.WakeNow) return TLineWait::Woken;
      // A run that answers what it hears takes each frame as it comes.
      if (!c_.HearPromptly) gatherUntil = MomentAfter(kGatherNs);
    }
    if (watched[2].revents != 0) return TLineWait::Woken;
  }
}
