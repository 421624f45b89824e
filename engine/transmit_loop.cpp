// STUB: replaced by the transmit scheduler.
#include "worker.h"
void TC1::TransmitLoop() {}
