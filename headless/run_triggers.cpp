#include "run_triggers.h"

#include "adapter_kinds.h"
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
  return {&record, ring, port, CannotHearText(adapterKind, receiving)};
}
