#include "can_frame_batch.h"

#include <cerrno>
#include <cstring>

TFrameBatch::TFrameBatch() {
  std::memset(headers_, 0, sizeof headers_);
  for (int i = 0; i < kSize; ++i) {
    parts_[i] = {&frames_[i].Frame, sizeof frames_[i].Frame};
    headers_[i].msg_hdr.msg_iov = &parts_[i];
    headers_[i].msg_hdr.msg_iovlen = 1;
  }
}

int TFrameBatch::Read(int fd, bool withMeta) {
  next_ = count_ = 0;
  // The kernel wrote only the headers of the frames it gave last time:
  // those get their room for control messages back.
  for (int i = 0; i < (withMeta != withMeta_ ? kSize : used_); ++i) {
    msghdr& h = headers_[i].msg_hdr;
    h.msg_control = withMeta ? controls_[i].Bytes : nullptr;
    h.msg_controllen = withMeta ? sizeof controls_[i].Bytes : 0;
  }
  withMeta_ = withMeta;
  int got = 0;
  for (;;) {
    got = ::recvmmsg(fd, headers_, kSize, MSG_DONTWAIT, nullptr);
    if (got >= 0) break;
    if (errno == EINTR) continue;
    used_ = 0;
    return errno == EAGAIN || errno == EWOULDBLOCK ? 0 : -errno;
  }
  used_ = got;
  // Only a whole frame of either kind is one; anything else is left aside.
  for (int i = 0; i < got; ++i) {
    const unsigned size = headers_[i].msg_len;
    if (size != CAN_MTU && size != CANFD_MTU) continue;
    if (count_ != i) {
      frames_[count_] = frames_[i];
      headers_[count_].msg_hdr.msg_flags = headers_[i].msg_hdr.msg_flags;
    }
    frames_[count_].Fd = size == CANFD_MTU;
    if (withMeta) metas_[count_].Take(headers_[i].msg_hdr);
    else metas_[count_] = TFrameMeta{};
    ++count_;
  }
  return count_;
}
