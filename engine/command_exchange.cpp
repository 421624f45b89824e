// STUB: replaced by the command-exchange implementation.
#include "worker.h"
bool TC1::SendCommand(uint32_t, uint8_t, const uint8_t*, uint8_t) { return false; }
bool TC1::ReadReply(uint8_t*, uint8_t& total) { total = 0; return false; }
