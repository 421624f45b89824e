#pragma once
// The one link block of the program.  It is static, so every field is zero
// at start and it outlives the worker, which keeps a pointer to it until its
// very last step.

#include "link_block.h"

extern TLinkBlock LinkBlock;
