#pragma once
// A table's triggers: every frame's trigger words worked out against its
// database when a template is loaded (a frame that cannot work refuses the
// template, as a malformed line does), and stored into the trigger record
// for the worker, slot by slot beside the link block's.

#include <string>
#include <string_view>
#include <vector>

#include "template_databases.h"
#include "trigger_record.h"

struct TTableTriggers {
  std::vector<TTriggerSettings> Settings;  // one per frame, in order
  std::string Error;  // "Template 3.ini, line 12: ...; no frames were loaded."
};

TTableTriggers ResolveTableTriggers(const std::vector<TTemplateFrame>& frames, TTemplateDatabases& databases,
                                    std::string_view fileName);

// Slot k gets settings[k]; every slot after them none, so that no slot
// keeps a trigger of a frame that is gone.
void StoreTableTriggers(TTriggerRecord& record, TWakeSignal& wake, const std::vector<TTriggerSettings>& settings);

// Whether a frame answers, waits for a silence or follows: it needs a port
// that hears the bus.  The first such frame that is switched on, or -1.
int FirstHearingFrame(const std::vector<TTemplateFrame>& frames, const std::vector<TTriggerSettings>& settings);
