#include "run_triggers.h"

#include "adapter_kinds.h"
#include "frame_log.h"
#include "hearing_refusal.h"
#include "template_triggers.h"

bool ArmRunTriggers(const std::string& templatePath, uint8_t adapterKind, bool receiving, const TTemplateRun& run,
                    TTemplateDatabases& databases, TTriggerRecord& record, TWakeSignal& wake, std::string& error) {
  const TTableTriggers triggers = ResolveTableTriggers(run.Frames, databases, templatePath);
  if (!triggers.Error.empty()) {
    error = triggers.Error;
    return false;
  }
  if (const int k = FirstHearingFrame(run.Frames, triggers.Settings); k >= 0) {
    const TTemplateFrame& frame = run.Frames[static_cast<std::size_t>(k)];
    const std::string refusal = HearingRefusal(adapterKind, receiving, "the frame with " + FrameIdText(frame.CanId));
    if (!refusal.empty()) {
      error = TemplateLabel(templatePath) + ", line " + std::to_string(frame.Line) + ": " + refusal + ".";
      return false;
    }
  }
  StoreTableTriggers(record, wake, triggers.Settings);
  return true;
}

TControlTriggers ControlTriggersOf(TTriggerRecord& record, const TBusRing* ring, const std::string& port,
                                   uint8_t adapterKind, bool receiving) {
  // Named as the CAN log names it, so that a script reads both alike.
  return {&record, ring, CandumpPortName(port), CannotHearText(adapterKind, receiving)};
}

std::vector<std::string> UnansweredNotes(const TTriggerRecord& record, const TLinkBlock& block) {
  std::vector<std::string> notes;
  for (int k = 0; k < block.MessageCount; ++k) {
    const uint32_t unanswered = record.Slots[k].Unanswered.load(std::memory_order_relaxed);
    if (unanswered == 0) continue;
    notes.push_back("note: frame " + std::to_string(k) + " (" + FrameIdText(block.Messages[k].CanId.load()) + ") left " +
                    std::to_string(unanswered) + (unanswered == 1 ? " trigger" : " triggers") +
                    " unanswered: the answers of all frames together take at most half the bus, and 64 wait for "
                    "their delay at most");
  }
  return notes;
}
