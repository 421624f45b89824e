#include "trigger_command.h"

#include "frame_content.h"
#include "template_databases.h"
#include "trigger_resolve.h"

namespace {

// The first database of the frames' bindings that holds the message.
const TDbcDatabase* DatabaseHolding(const TSignalFrames& frames, const std::string& message) {
  if (!frames.Databases) return nullptr;
  for (const std::string& tail : frames.Tails) {
    const TBoundMessage bound = frames.Databases->Find(tail);
    if (bound.Database && bound.Database->FindMessage(message)) return bound.Database;
  }
  return nullptr;
}

}  // namespace

std::string ApplyTriggerCommand(TLinkBlock& block, TSignalFrames& frames, const TControlTriggers& triggers,
                                const TControlCommand& command) {
  if (command.Frame >= block.MessageCount) return NoSuchFrameText(command.Frame, block.MessageCount);
  if (!triggers.Record) return "this run takes no triggers";
  const int k = command.Frame;
  if (command.Verb == TControlVerb::Send) {
    AskToSend(*triggers.Record, k, command.Value, block.Wake);
    return "";
  }
  const bool off = command.Trigger.Trigger.Form == TTriggerForm::None;
  if (!off && !triggers.CannotHear.empty()) return triggers.CannotHear;
  const std::size_t at = static_cast<std::size_t>(k);
  if (frames.Tails.size() < static_cast<std::size_t>(block.MessageCount)) frames.Tails.resize(block.MessageCount);
  TMessageSlot& slot = block.Messages[k];
  const TTemplateFrame frame = FrameWith(FrameOf(slot), slot.Enabled.load(std::memory_order_relaxed) != 0, frames.Tails[at]);
  // What the frame follows stays; its trigger is the line's.
  TTriggerWords words;
  if (std::string error = ReadTriggerWords(frame.Tail, words); !error.empty()) return error;
  words.Trigger = command.Trigger.Trigger;
  words.Delay = command.Trigger.Delay;
  TTemplateDatabases none;
  const TResolvedTriggers resolved = ResolveTriggerWords(words, frame, frames.Databases ? *frames.Databases : none);
  if (!resolved.Error.empty()) return resolved.Error;
  StoreTriggerSettings(*triggers.Record, k, resolved.Settings, block.Wake);
  frames.Tails[at] = RewriteTriggerWords(frame.Tail, words);
  return "";
}

std::string WaitTrigger(const TSignalFrames& frames, const TControlTriggers& triggers, const TControlCommand& command,
                        TTrigger& trigger) {
  if (!triggers.CannotHear.empty()) return triggers.CannotHear;
  if (!triggers.Ring) return "this run hears nothing of the bus";
  const TTriggerSpec& spec = command.Trigger.Trigger;
  const TDbcDatabase* database = spec.Form == TTriggerForm::Signal ? DatabaseHolding(frames, spec.Message) : nullptr;
  if (spec.Form == TTriggerForm::Signal && !database)
    return "no database of the template's frames holds a message " + spec.Message;
  return ResolveTrigger(spec, database, trigger);
}
