#include "frame_content.h"

#include <algorithm>
#include <atomic>

namespace {

constexpr int kSentWords = kMaxFdLength / 8;
// A reader's copy is retried this often before it gives up for now: the
// worker stores a frame's bytes in well under a microsecond.
constexpr int kSentTries = 64;

uint8_t MaxLength(bool fd) { return fd ? kMaxFdLength : kMaxClassicLength; }

// The fields under Version.  Each store is a release and each load an
// acquire, so that a reader that sees any new field also sees Version odd
// or moved on when it looks again (no fences needed; plain moves on x86).
void PutFields(TMessageSlot& slot, const TFrameContent& frame) {
  slot.CanId.store(frame.CanId, std::memory_order_release);
  slot.Period.store(frame.Period, std::memory_order_release);
  for (int i = 0; i < kMaxFdLength; ++i) slot.Data[i].store(frame.Data[i], std::memory_order_release);
  const uint8_t length = std::min(frame.Length, MaxLength(frame.Fd));
  slot.Length.store(length, std::memory_order_release);
  slot.Dlc.store(length, std::memory_order_release);
  slot.Rules.store(PackRules(frame.Rules), std::memory_order_release);
  const uint8_t kind = frame.Fd ? (frame.Brs ? kSlotFd | kSlotBrs : kSlotFd) : 0;
  slot.Kind.store(kind, std::memory_order_release);
}

void GetFields(const TMessageSlot& slot, TFrameContent& frame) {
  frame.CanId = slot.CanId.load(std::memory_order_acquire);
  frame.Period = slot.Period.load(std::memory_order_acquire);
  for (int i = 0; i < kMaxFdLength; ++i) frame.Data[i] = slot.Data[i].load(std::memory_order_acquire);
  const uint8_t kind = slot.Kind.load(std::memory_order_acquire);
  frame.Fd = (kind & kSlotFd) != 0;
  frame.Brs = frame.Fd && (kind & kSlotBrs) != 0;
  frame.Length = std::min(slot.Length.load(std::memory_order_acquire), MaxLength(frame.Fd));
  frame.Rules = UnpackRules(slot.Rules.load(std::memory_order_acquire));
}

}  // namespace

void StoreFrame(TLinkBlock& block, int k, const TFrameContent& frame) {
  TMessageSlot& slot = block.Messages[k];
  const uint32_t version = slot.Version.load(std::memory_order_relaxed);
  slot.Version.store(version + 1, std::memory_order_relaxed);
  PutFields(slot, frame);
  slot.Version.store(version + 2, std::memory_order_release);
  block.Wake.Ring();
}

TFrameContent FrameOf(const TMessageSlot& slot) {
  TFrameContent frame;
  GetFields(slot, frame);
  return frame;
}

bool LoadFrame(const TMessageSlot& slot, TFrameContent& frame) {
  const uint32_t before = slot.Version.load(std::memory_order_acquire);
  if (before & 1u) return false;
  TFrameContent copy;
  GetFields(slot, copy);
  if (slot.Version.load(std::memory_order_relaxed) != before) return false;
  frame = copy;
  return true;
}

TCanFrame WireFrameOf(const TFrameContent& frame) {
  TCanFrame wire;
  wire.CanId = frame.CanId;
  wire.Fd = frame.Fd;
  wire.Brs = frame.Fd && frame.Brs;
  wire.Length = std::min(frame.Length, MaxLength(frame.Fd));
  std::copy(frame.Data, frame.Data + wire.Length, wire.Data);
  return wire;
}

// The same guard as Version's, with the worker as the writer.
void StoreSentData(TMessageSlot& slot, const uint8_t* data, uint8_t length) {
  uint8_t bytes[kMaxFdLength] = {};
  std::copy(data, data + std::min(length, kMaxFdLength), bytes);
  const uint32_t version = slot.SentVersion.load(std::memory_order_relaxed);
  slot.SentVersion.store(version + 1, std::memory_order_relaxed);
  for (int w = 0; w < kSentWords; ++w) slot.SentData[w].store(PackData(bytes + 8 * w), std::memory_order_release);
  slot.SentVersion.store(version + 2, std::memory_order_release);
}

bool LoadSentData(const TMessageSlot& slot, uint8_t data[kMaxFdLength]) {
  for (int attempt = 0; attempt < kSentTries; ++attempt) {
    const uint32_t before = slot.SentVersion.load(std::memory_order_acquire);
    if (before & 1u) continue;
    uint64_t words[kSentWords];
    for (int w = 0; w < kSentWords; ++w) words[w] = slot.SentData[w].load(std::memory_order_acquire);
    if (slot.SentVersion.load(std::memory_order_relaxed) != before) continue;
    for (int w = 0; w < kSentWords; ++w) UnpackData(words[w], data + 8 * w);
    return true;
  }
  return false;
}

uint64_t PackData(const uint8_t data[8]) {
  uint64_t word = 0;
  for (int i = 7; i >= 0; --i) word = (word << 8) | data[i];
  return word;
}

void UnpackData(uint64_t word, uint8_t data[8]) {
  for (int i = 0; i < 8; ++i) data[i] = static_cast<uint8_t>(word >> (8 * i));
}
