#pragma once
// A run's triggers from its template: each frame's trigger words worked
// out against its database and stored for the worker, the first frame
// that cannot work refusing the template with its line, and the first
// enabled frame that needs to hear the bus refusing a port that cannot.

#include <string>
#include <vector>

#include "template_databases.h"
#include "template_run.h"
#include "trigger_command.h"
#include "trigger_record.h"

// False with the message in error, nothing stored.
bool ArmRunTriggers(const std::string& templatePath, uint8_t adapterKind, bool receiving, const TTemplateRun& run,
                    TTemplateDatabases& databases, TTriggerRecord& record, TWakeSignal& wake, std::string& error);

// What the run's control lines have of triggers.
TControlTriggers ControlTriggersOf(TTriggerRecord& record, const TBusRing* ring, const std::string& port,
                                   uint8_t adapterKind, bool receiving);

// At the end of a run: a note for each frame that could not answer every
// trigger it heard.
std::vector<std::string> UnansweredNotes(const TTriggerRecord& record, const TLinkBlock& block);
