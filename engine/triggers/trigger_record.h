#pragma once
// What makes each frame of the table answer or follow, beside the link
// block: shared by the window (or the command line) and the worker, and
// like the block it lives as long as the process.  The window writes a
// slot's settings whenever a template is loaded, a frame's trigger is set
// in its dialog, or a control line changes it, also during a run; the
// worker takes them up at once, and tells how many triggers it could not
// answer.
//
// Settings are written under the slot's Version as the slots' frames are
// (frame_content.h): odd while the writer writes, one step further when
// done.  The worker keeps a copy only when Version was even and unchanged
// around it, so it never waits and never answers by half-written settings.
// Edits counts every store, so that the worker looks at the slots only
// when one of them has changed.

#include <atomic>
#include <cstdint>
#include <type_traits>

#include "follow_rule.h"
#include "trigger.h"
#include "wake_signal.h"

struct TTriggerSettings {
  TTrigger Trigger;
  uint8_t FollowCount = 0;
  TFollowRule Follows[kMaxFollows] = {};
  // True when the frame is sent only when something is heard: a trigger,
  // or an absence.
  bool Answers() const { return Trigger.Kind == TTriggerKind::Frame || Trigger.Kind == TTriggerKind::Signal; }
  bool Any() const { return Trigger.Kind != TTriggerKind::None || FollowCount != 0; }
  bool operator==(const TTriggerSettings&) const = default;
};
static_assert(std::is_trivially_copyable_v<TTriggerSettings>);

inline constexpr std::size_t kTriggerWords = (sizeof(TTriggerSettings) + 7) / 8;

struct TTriggerSlot {
  std::atomic<uint32_t> Version{0};
  std::atomic<uint64_t> Words[kTriggerWords] = {};
  // "Send now, COUNT times": a new serial in the high half asks for the
  // count in the low half.  Writer side.
  std::atomic<uint64_t> SendAsk{0};
  // Triggers heard that were not answered (the frame's answers held to
  // their rate, or too many still waiting for their delay).  Worker side,
  // from each bring-up that counts afresh.
  std::atomic<uint32_t> Unanswered{0};
};

struct TTriggerRecord {
  std::atomic<uint32_t> Edits{0};
  TTriggerSlot Slots[256];
};

// Writer side: slot k's settings, then the worker woken.
void StoreTriggerSettings(TTriggerRecord& record, int k, const TTriggerSettings& settings, TWakeSignal& wake);

// Writer side: the settings as the writer last stored them.
TTriggerSettings TriggerSettingsOf(const TTriggerRecord& record, int k);

// Worker side: one look at the slot.  True with a consistent copy in
// settings; false (settings untouched) when a store was under way.
bool LoadTriggerSettings(const TTriggerSlot& slot, TTriggerSettings& settings);

// Writer side: frame k goes out now, and count - 1 more times at its
// period (count 0 counts as 1), whether it is switched on or not; then it
// goes on as before.
void AskToSend(TTriggerRecord& record, int k, uint32_t count, TWakeSignal& wake);
