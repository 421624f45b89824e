// STUB: replaced by the bring-up and shut-down implementation.
#include "worker.h"
bool TC1::InitAdapter() { return false; }
void TC1::ShutdownAdapter() {}
