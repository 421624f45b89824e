// STUB: replaced by the bit-timing implementation.
#include "worker.h"
int32_t TC1::SetBitTiming(uint32_t, uint32_t, uint32_t) { return 2; }
