#include "receive_record_instance.h"

TReceiveRecord& ReceiveRecord = *new TReceiveRecord;
