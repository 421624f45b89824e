#pragma once
// What a recording shows of one identifier, gathered frame by frame in
// memory that does not grow with the frames (gap_histogram.h,
// counter_search.h, checksum_search.h), and the template frame made of it:
// the period, the length and data of the last frame, the counter and
// checksum rules that hold for every frame, and a comment after the 39th
// character with the number of frames it was made from.
//
// The period is the median of the gaps between the frames, each rounded
// to the millisecond, less the millisecond that the worker adds to every
// period (it sends a frame of period P every P + 1 ms), so that the
// template's frames go out as far apart as the recording's did; the
// comment gives the median itself.  The frame is periodic, and enabled, when at least
// 80 % of its gaps lie within 20 % of that median (at least 1 ms): a frame
// sent on a period keeps to it apart from jitter and the odd frame lost or
// delayed, while frames sent on events spread their gaps far wider (gaps
// spread evenly from 0 to twice their median put 20 % near it; gaps of a
// random process with no memory, 14 %).  A frame seen once, or not
// periodic, or whose gaps are mostly under half a millisecond (a burst),
// is written disabled with a comment that says why.
//
// A CAN FD frame is kept as one, with its bit-rate switch and all its
// bytes; a counter is looked for in its first 8 bytes, a checksum in all
// of them.
//
// Rules need 8 frames at least, and a checksum's data must have changed in
// 3 frames at least: on fewer, a byte fits a rule by chance too often.

#include <cstdint>

#include "can_frame.h"
#include "checksum_search.h"
#include "counter_search.h"
#include "frame_line.h"
#include "gap_histogram.h"
#include "recording_line.h"

inline constexpr uint64_t kMinFramesForRules = 8;
inline constexpr uint64_t kMinChecksumChanges = 3;

class TIdentifierHistory {
 public:
  void Add(const TLoggedFrame& frame);

  uint64_t Frames() const { return frames_; }
  uint8_t LastLength() const { return lastLength_; }

  // The frame for the template (Line is left at 0).
  TTemplateFrame TemplateFrame(uint32_t canId) const;

 private:
  uint64_t frames_ = 0;
  int64_t lastMicros_ = 0;
  uint8_t last_[kMaxFdLength] = {};
  uint8_t lastLength_ = 0;
  bool lastFd_ = false, lastBrs_ = false;
  uint8_t minLength_ = kMaxFdLength, maxLength_ = 0;
  TGapHistogram gaps_;
  TCounterSearch counters_;
  TChecksumSearch checksums_;
};
