#pragma once
// The one receive record of the program, beside the link block: the window
// says in it whether the next run receives, the worker puts in it what the
// runs hear, the bus view reads it.  Like the block it outlives the worker:
// it is made once and never freed, so that a worker still ending while the
// process exits never writes into a freed ring.

#include "receive_record.h"

extern TReceiveRecord& ReceiveRecord;
