#pragma once
// A frame's trigger and what it follows as the frame dialog shows them:
// how the frame is sent (at its period, on a frame heard, while an
// identifier is silent), the trigger, its data pattern and delay, the
// silence, and the follow words; read and checked into the template's
// trigger words (trigger_words.h), whose own checks and phrases they get.
// Plain text and values, no widgets.

#include <cstdint>
#include <string>

#include "trigger_words.h"

enum class TSentOn { Period, Trigger, Silence };

struct TTriggerFields {
  TSentOn Sent = TSentOn::Period;
  std::string Trigger;     // "7DF/7F8", "EngineData.EngineSpeed>3000"; for a silence "123"
  std::string Pattern;     // "02 01 **": a byte, or ** for any
  int64_t DelayMs = 0;     // on a frame heard
  int64_t SilenceMs = 1000;
  std::string Follows;     // follow words without "follow=": "200:0-3@4 EngineData.EngineSpeed"
};

TTriggerFields FieldsOfTriggers(const TTriggerWords& words);

// The words the fields say, or why not: a text for the operator, ending in
// a full stop.
struct TTriggersFromFields {
  TTriggerWords Words;
  std::string Error;
};
TTriggersFromFields TriggersFromFields(const TTriggerFields& fields);

// What the row's tooltip says of the frame's trigger and following; "" for
// a frame that has neither.  unanswered: the triggers it could not answer.
std::string TriggerHint(const TTriggerWords& words, uint32_t unanswered);
