#pragma once
// One frame of the message table as a value, and the two ways to move it in
// and out of a slot while a run goes on.
//
// The window (the only writer of a slot's frame) rewrites it under the
// slot's Version: odd while it writes, one step further when done.  The
// worker takes a copy and keeps it only when Version was even and unchanged
// around the copy; otherwise it goes on with the copy it had, so it never
// waits for the window and never sends a frame made of two versions.
//
// The bytes of the last confirmed frame go the other way the same way: the
// worker (their only writer) stores them under SentVersion, and a reader
// takes them only when no store was under way around its copy.

#include <cstdint>

#include "can_frame.h"
#include "frame_rules.h"
#include "link_block.h"

struct TFrameContent {
  uint32_t CanId = 0;   // bit 31 marks a 29-bit identifier
  uint32_t Period = 0;  // milliseconds
  uint8_t Data[kMaxFdLength] = {};  // beyond Length: 0
  uint8_t Length = 0;   // bytes sent, and shown: up to 8, or 64 in an FD frame
  TFrameRules Rules;
  bool Fd = false;   // a CAN FD frame
  bool Brs = false;  // FD only: its data phase at the data bit rate
  bool operator==(const TFrameContent&) const = default;
};

// Writer side (the window's thread, or the one thread that steers a run
// without a window): the whole frame, then the worker woken.
void StoreFrame(TLinkBlock& block, int k, const TFrameContent& frame);

// Writer side: the frame as the writer last stored it.
TFrameContent FrameOf(const TMessageSlot& slot);

// Worker side: one look at the slot.  True with a consistent copy in frame;
// false (frame untouched) when a rewrite was under way.
bool LoadFrame(const TMessageSlot& slot, TFrameContent& frame);

// The frame as it goes on the wire, its data as the frame holds them.
TCanFrame WireFrameOf(const TFrameContent& frame);

// Worker side: the data bytes of a frame the adapter confirmed (the bytes
// beyond length stored as 0).
void StoreSentData(TMessageSlot& slot, const uint8_t* data, uint8_t length);

// Reader side: the 64 bytes stored last.  True with a consistent copy in
// data; false (data untouched) when the worker kept storing meanwhile,
// which a reader may simply try again later.
bool LoadSentData(const TMessageSlot& slot, uint8_t data[kMaxFdLength]);

// Eight data bytes in one word, byte 0 lowest, and back.
uint64_t PackData(const uint8_t data[8]);
void UnpackData(uint64_t word, uint8_t data[8]);
