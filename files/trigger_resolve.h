#pragma once
// A frame's trigger words (trigger_words.h) worked out into what the worker
// matches and follows (trigger_record.h): identifiers into the form frames
// are heard in, a condition on a signal into a test of its raw bits, a
// signal followed into its bits and scaling, all against the database the
// frame is bound to (database_binding.h).  What cannot work is refused
// here, with why: a signal or message the database does not hold, a
// condition that can never hold or a value the signal never takes, a
// trigger that matches every frame of the bus, one that the frame's own
// frame would set off (an answer echoed back would answer itself), a data
// pattern longer than the message it waits for, bytes followed beyond
// either frame.

#include <string>

#include "dbc_model.h"
#include "frame_line.h"
#include "template_databases.h"
#include "trigger_record.h"
#include "trigger_words.h"

struct TResolvedTriggers {
  TTriggerSettings Settings;
  std::string Error;  // "" or a phrase that follows "line N: "
};

// The frame's settings; a frame without trigger words gets none.
TResolvedTriggers ResolveTriggers(const TTemplateFrame& frame, TTemplateDatabases& databases);

// The same for words given apart from the frame's tail (a control line's).
TResolvedTriggers ResolveTriggerWords(const TTriggerWords& words, const TTemplateFrame& frame,
                                      TTemplateDatabases& databases);

// One trigger alone (a control line's wait): a condition on a signal takes
// its message from `database` (null: a condition is refused).  "" or why not.
std::string ResolveTrigger(const TTriggerSpec& spec, const TDbcDatabase* database, TTrigger& trigger);

