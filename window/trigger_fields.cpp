#include "trigger_fields.h"

#include <algorithm>
#include <sstream>
#include <vector>

namespace {

std::vector<std::string> Words(const std::string& text) {
  std::istringstream in(text);
  std::vector<std::string> words;
  for (std::string word; in >> word;) words.push_back(word);
  return words;
}

std::string Capitalized(std::string text) {
  if (!text.empty() && text[0] >= 'a' && text[0] <= 'z') text[0] = static_cast<char>(text[0] - 'a' + 'A');
  return text;
}

// "02 01 **" from the pattern of a spec.
std::string PatternText(const TTriggerSpec& spec) {
  std::string text;
  for (const std::optional<uint8_t>& byte : spec.Pattern) {
    char pair[4];
    std::snprintf(pair, sizeof pair, "%02X", byte ? *byte : 0);
    text += (text.empty() ? "" : " ") + (byte ? std::string(pair) : std::string("**"));
  }
  return text;
}

}  // namespace

TTriggerFields FieldsOfTriggers(const TTriggerWords& words) {
  TTriggerFields fields;
  TTriggerSpec spec = words.Trigger;
  switch (spec.Form) {
    case TTriggerForm::None: break;
    case TTriggerForm::Absent:
      fields.Sent = TSentOn::Silence;
      fields.SilenceMs = spec.SilenceMs;
      spec.Form = TTriggerForm::Frame;  // the identifier and mask alone
      fields.Trigger = TriggerSpecText(spec);
      break;
    case TTriggerForm::Frame:
      fields.Pattern = spec.Remote ? "R" : PatternText(spec);
      spec.Pattern.clear();
      spec.Remote = false;
      [[fallthrough]];
    case TTriggerForm::Signal:
      fields.Sent = TSentOn::Trigger;
      fields.Trigger = TriggerSpecText(spec);
      fields.DelayMs = words.Delay.value_or(0);
      break;
  }
  for (const TFollowSpec& follow : words.Follows)
    fields.Follows += (fields.Follows.empty() ? "" : " ") + FollowSpecText(follow);
  return fields;
}

TTriggersFromFields TriggersFromFields(const TTriggerFields& fields) {
  TTriggersFromFields result;
  TTriggerWords& words = result.Words;
  const std::vector<std::string> trigger = Words(fields.Trigger);
  if (fields.Sent != TSentOn::Period && trigger.size() != 1) {
    result.Error = "Trigger: give one identifier such as 7DF (7DF/7F8 with a mask)" +
                   std::string(fields.Sent == TSentOn::Trigger ? ", or a signal's condition such as "
                                                                 "EngineData.EngineSpeed>3000."
                                                               : ".");
    return result;
  }
  std::string error;
  if (fields.Sent == TSentOn::Trigger) {
    std::string text = trigger[0];
    std::string pattern;
    for (const std::string& byte : Words(fields.Pattern)) pattern += (pattern.empty() ? "" : ".") + byte;
    if (!pattern.empty()) text += "#" + pattern;
    error = ReadTriggerSpec(text, words.Trigger);
    if (error.empty() && words.Trigger.Form == TTriggerForm::Signal && !pattern.empty())
      error = "a condition on a signal takes no data pattern";
    if (error.empty() && (fields.DelayMs < 0 || fields.DelayMs > 65535))
      error = "the delay " + std::to_string(fields.DelayMs) + " ms is not 0 to 65535 ms";
    words.Delay = static_cast<uint16_t>(std::clamp<int64_t>(fields.DelayMs, 0, 65535));
  } else if (fields.Sent == TSentOn::Silence) {
    error = ReadAbsenceSpec(trigger[0] + ":" + std::to_string(fields.SilenceMs), words.Trigger);
  }
  if (!error.empty()) {
    result.Error = "Trigger: " + error + ".";
    return result;
  }
  for (const std::string& word : Words(fields.Follows)) {
    const std::string follow = word.starts_with("follow=") ? word.substr(7) : word;
    TFollowSpec spec;
    if (std::string why = ReadFollowSpec(follow, spec); !why.empty()) {
      result.Error = "Follows: " + why + ".";
      return result;
    }
    if (words.Follows.size() == kMaxFollowWords) {
      result.Error = "Follows: a frame follows at most " + std::to_string(kMaxFollowWords) + " bytes or signals.";
      return result;
    }
    words.Follows.push_back(spec);
  }
  return result;
}

std::string TriggerHint(const TTriggerWords& words, uint32_t unanswered) {
  std::string hint;
  const TTriggerSpec& t = words.Trigger;
  if (t.Form == TTriggerForm::Frame || t.Form == TTriggerForm::Signal) {
    hint = "Sent on a frame heard: on=" + TriggerSpecText(t) + " after " + std::to_string(words.Delay.value_or(0)) +
           " ms; the count counts its answers";
    if (unanswered != 0)
      hint += "\n" + std::to_string(unanswered) + (unanswered == 1 ? " trigger" : " triggers") +
              " not answered: the answers of all frames together take at most half the bus, and 64 wait at most";
  } else if (t.Form == TTriggerForm::Absent) {
    TTriggerSpec id = t;
    id.Form = TTriggerForm::Frame;
    hint = "Sent at its period while " + TriggerSpecText(id) + " is not heard for " + std::to_string(t.SilenceMs) +
           " ms";
  }
  if (!words.Follows.empty()) {
    std::string follows;
    for (const TFollowSpec& f : words.Follows) follows += (follows.empty() ? "" : " ") + FollowSpecText(f);
    hint += (hint.empty() ? "" : "\n") + Capitalized("follows the last frame heard: " + follows);
  }
  return hint;
}
