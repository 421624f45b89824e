#include "template_triggers.h"

#include "template_file.h"
#include "trigger_resolve.h"

TTableTriggers ResolveTableTriggers(const std::vector<TTemplateFrame>& frames, TTemplateDatabases& databases,
                                    std::string_view fileName) {
  TTableTriggers table;
  for (const TTemplateFrame& frame : frames) {
    TResolvedTriggers resolved = ResolveTriggers(frame, databases);
    if (!resolved.Error.empty()) {
      table.Settings.clear();
      table.Error = TemplateLabel(fileName) + ", line " + std::to_string(frame.Line) + ": " + resolved.Error +
                    "; no frames were loaded.";
      return table;
    }
    table.Settings.push_back(resolved.Settings);
  }
  return table;
}

void StoreTableTriggers(TTriggerRecord& record, TWakeSignal& wake, const std::vector<TTriggerSettings>& settings) {
  for (std::size_t k = 0; k < std::size(record.Slots); ++k) {
    const TTriggerSettings wanted = k < settings.size() ? settings[k] : TTriggerSettings{};
    // Unchanged slots are left alone: a worker need not look at them again.
    if (TriggerSettingsOf(record, static_cast<int>(k)) == wanted) continue;
    StoreTriggerSettings(record, static_cast<int>(k), wanted, wake);
  }
}

int FirstHearingFrame(const std::vector<TTemplateFrame>& frames, const std::vector<TTriggerSettings>& settings) {
  for (std::size_t k = 0; k < frames.size() && k < settings.size(); ++k)
    if (frames[k].Enabled && settings[k].Any()) return static_cast<int>(k);
  return -1;
}
