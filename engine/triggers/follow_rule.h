#pragma once
// A frame that follows another: at each of its own transmissions it takes
// bytes, or a signal, from the last frame heard of a given identifier, as
// a gateway forwards a value or a rest-bus mirrors the device's.  Until
// that identifier has been heard the frame sends its own data.

#include <cstdint>

#include "trigger.h"

enum class TFollowKind : uint8_t { Bytes = 0, Signal = 1 };

struct TFollowRule {
  uint32_t Source = 0;  // the identifier followed, as NormalId gives it
  TFollowKind Kind = TFollowKind::Bytes;
  // Bytes: the source's bytes First .. First+Count-1 into this frame's
  // bytes from At on.
  uint8_t First = 0, Count = 0, At = 0;
  // Signal: the source's signal From, as a physical value, into this
  // frame's signal To; Same when the two share their type, width and
  // scaling, so that the raw value is copied as it is.
  TSignalField From, To;
  double FromFactor = 1, FromOffset = 0, ToFactor = 1, ToOffset = 0;
  bool Same = false;
  uint8_t FromReach = 0;  // bytes a source frame needs to hold From
  bool operator==(const TFollowRule&) const = default;
};

inline constexpr int kMaxFollows = 8;

// Puts what the rule takes from the source's data into the frame's data
// (length bytes; nothing beyond them is touched).  A source frame too
// short for the rule leaves the frame's bytes as they are.  A physical
// value beyond what To can hold is held at its nearest end.
void ApplyFollow(const TFollowRule& rule, const uint8_t* source, uint8_t sourceLength, uint8_t* data,
                 uint8_t length);

// The bytes of a frame of `length` bytes that the rule writes, one bit each.
uint64_t FollowedBytes(const TFollowRule& rule, uint8_t length);
