#pragma once
// The one trigger record of the program, beside the link block: the window
// writes into it what makes each frame answer and follow the bus, the
// worker takes it from there.  Like the block it outlives the worker: made
// once and never freed.

#include "trigger_record.h"

extern TTriggerRecord& TriggerRecord;
