#include "trigger_record_instance.h"

TTriggerRecord& TriggerRecord = *new TTriggerRecord;
