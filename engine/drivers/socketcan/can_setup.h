#pragma once
// What a run does with the CAN interface it finds at the start of each
// attempt.  An interface that is up belongs to whoever brought it up and
// to every program that uses it: it is used as it is, or refused, and
// never taken down or set anew.  One that is down is set up by this run
// when it may (CAP_NET_ADMIN), and taken down again at the end, as found.

#include <cstdint>

#include "can_link.h"

enum class TCanSetup {
  Go,          // up at the template's rate, or up without any rate (vcan)
  Configure,   // down and ours to set up: bit timing (where it takes one), then up
  NeedsSetup,  // down, and this program may not set it up: the operator's command
  Down,        // down after others had it up earlier in this run: theirs to bring up
  OtherRate,   // up at another bit rate
  FdOff,       // up at the rate, CAN FD's data rate asked for, but FD off
  OtherDataRate,  // up with FD on, at another data bit rate than asked for
  BusOff,      // up, but bus-off with no restart of its own to come
};

// bitRate: the template's, or 0 for a run that takes the interface at the
// rate it is set to (one that only listens); dataBitRate: CAN FD's data
// phase's asked for, 0 for none (then FD is taken as the interface has
// it).  upForOthers: an earlier attempt of this run
// found the interface up without this run's doing.
TCanSetup DecideCanSetup(const TCanLink& link, uint32_t bitRate, uint32_t dataBitRate, bool mayConfigure,
                         bool upForOthers);

// The SJW in time quanta for a share of the bit in percent: at least one
// quantum, rounded to the nearest.
uint32_t SjwQuanta(uint32_t sjwPercent, uint32_t quantaPerBit);
