#pragma once
// The frames waiting on a socket, read several at a time (recvmmsg): a
// flooded bus costs one system call for many frames.  The frames are
// taken one by one, in the order the kernel queued them; those read but
// not yet taken stay for the next look, so that no frame read ahead is
// lost or passed by a later one.

#include <sys/socket.h>

#include "can_receive.h"
#include "can_socket.h"

class TFrameBatch {
 public:
  static constexpr int kSize = 32;

  TFrameBatch();
  TFrameBatch(const TFrameBatch&) = delete;
  TFrameBatch& operator=(const TFrameBatch&) = delete;

  // Reads what waits on fd, up to kSize frames, without waiting, into an
  // empty batch: how many, 0 when none waits (or only what is no frame),
  // or -errno.  withMeta: with each frame's time stamp and drop count.
  int Read(int fd, bool withMeta);

  bool Empty() const { return next_ == count_; }
  // The last read took as many as a batch holds: more may be waiting.
  bool Filled() const { return used_ == kSize; }
  // The next frame not taken yet, its kernel's flags and what came with it.
  const TRawFrame& Frame() const { return frames_[next_]; }
  int Flags() const { return headers_[next_].msg_hdr.msg_flags; }
  const TFrameMeta& Meta() const { return metas_[next_]; }
  void Take() { ++next_; }
  // Forgets what was read (the sockets are closed).
  void Clear() { next_ = count_ = 0; }

 private:
  TRawFrame frames_[kSize];
  TFrameMeta metas_[kSize];
  iovec parts_[kSize];
  mmsghdr headers_[kSize];
  TFrameMeta::TControl controls_[kSize];
  int next_ = 0;
  int count_ = 0;
  // The headers the last read handed to the kernel and it wrote, and
  // whether they had room for control messages.
  int used_ = kSize;
  bool withMeta_ = true;
};
