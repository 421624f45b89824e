#pragma once
// Whether the commands on the line are what the adapter kind takes: known
// codes only, Varnel's own codes only to a Varnel, the body length each code
// carries, 2000000 baud for 59h and 833333 for the rest, a raw line, and no
// CAN frame (60h) before a bring-up has ended.  A bring-up ends with the 52h
// that follows its 53h (Ostrik) or its 93h (Varnel).  A 53h whose body is
// all FF closes the filter: that is the shut-down, and after it CAN frames
// wait for the next bring-up.  An slcan adapter's lines go to TSlcanCheck.

#include <string>
#include <vector>

#include "emulator_options.h"
#include "frame_record.h"
#include "slcan_check.h"

class TSequenceCheck {
 public:
  explicit TSequenceCheck(TAdapterKind kind) : kind_(kind) {}

  // The problems of the next frame on the line; empty when it fits.
  std::vector<std::string> Next(const TRecordedFrame& frame);

 private:
  enum class TPhase { Idle, FilterSet, Ending, Ready };
  void Advance(const TRecordedFrame& frame);

  TAdapterKind kind_;
  TPhase phase_ = TPhase::Idle;
  size_t index_ = 0;
  TSlcanCheck slcan_;
};

// Every problem of a whole recording, in order.
std::vector<std::string> CheckSequence(TAdapterKind kind, const std::vector<TRecordedFrame>& frames);
