#include "trigger_record.h"

#include <cstring>

namespace {

void ToWords(const TTriggerSettings& settings, uint64_t (&words)[kTriggerWords]) {
  std::memset(words, 0, sizeof words);
  std::memcpy(words, &settings, sizeof settings);
}

TTriggerSettings FromWords(const uint64_t (&words)[kTriggerWords]) {
  TTriggerSettings settings;
  std::memcpy(&settings, words, sizeof settings);
  return settings;
}

}  // namespace

void StoreTriggerSettings(TTriggerRecord& record, int k, const TTriggerSettings& settings, TWakeSignal& wake) {
  TTriggerSlot& slot = record.Slots[k];
  uint64_t words[kTriggerWords];
  ToWords(settings, words);
  const uint32_t version = slot.Version.load(std::memory_order_relaxed);
  slot.Version.store(version + 1, std::memory_order_relaxed);
  for (std::size_t w = 0; w < kTriggerWords; ++w) slot.Words[w].store(words[w], std::memory_order_release);
  slot.Version.store(version + 2, std::memory_order_release);
  record.Edits.fetch_add(1, std::memory_order_release);
  wake.Ring();
}

TTriggerSettings TriggerSettingsOf(const TTriggerRecord& record, int k) {
  const TTriggerSlot& slot = record.Slots[k];
  uint64_t words[kTriggerWords];
  for (std::size_t w = 0; w < kTriggerWords; ++w) words[w] = slot.Words[w].load(std::memory_order_relaxed);
  return FromWords(words);
}

bool LoadTriggerSettings(const TTriggerSlot& slot, TTriggerSettings& settings) {
  const uint32_t before = slot.Version.load(std::memory_order_acquire);
  if (before & 1u) return false;
  uint64_t words[kTriggerWords];
  for (std::size_t w = 0; w < kTriggerWords; ++w) words[w] = slot.Words[w].load(std::memory_order_acquire);
  if (slot.Version.load(std::memory_order_relaxed) != before) return false;
  settings = FromWords(words);
  return true;
}

void AskToSend(TTriggerRecord& record, int k, uint32_t count, TWakeSignal& wake) {
  TTriggerSlot& slot = record.Slots[k];
  const uint64_t serial = (slot.SendAsk.load(std::memory_order_relaxed) >> 32) + 1;
  slot.SendAsk.store(serial << 32 | (count == 0 ? 1 : count), std::memory_order_release);
  record.Edits.fetch_add(1, std::memory_order_release);
  wake.Ring();
}
