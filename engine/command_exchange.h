#pragma once
// The adapter's wire format for CAN identifiers, shared by the frame
// command and the log line that names the identifier's form.

#include <cstdint>

// The code of the command that puts one CAN frame on the bus.
inline constexpr uint8_t kCanFrameCode = 0x60;

// The bound of an echo: each of kReplyAttempts reads waits kReplyWaitMs for
// a reply to begin, and a read that brings nothing costs an attempt.  A
// SocketCAN interface gets as long to confirm a frame (kEchoBoundMs).
inline constexpr int kReplyAttempts = 6;
inline constexpr uint32_t kReplyWaitMs = 100;
inline constexpr uint32_t kEchoBoundMs = kReplyAttempts * kReplyWaitMs;

// True when the identifier goes out in the 29-bit form: bit 31 asks for it,
// and anything above 7FFh does not fit the 11-bit form.
inline bool IsExtendedId(uint32_t canId) { return (canId & 0x80000000u) != 0 || canId > 0x7FFu; }

// The four identifier bytes ID0..ID3 of a CAN frame command.  Bits 31..29
// are never sent.
void EncodeCanId(uint32_t canId, uint8_t out[4]);
