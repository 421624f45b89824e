#include "link_block_instance.h"

TLinkBlock LinkBlock;
