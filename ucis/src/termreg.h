// Builders of the terminal-registration parameter blocks (null: no entry).
#pragma once

#include "ucis.h"

namespace ucis {

UCParmBlk *spid_block(const void *data, int len);
UCParmBlk *uspid_block(const void *data, int len);
UCParmBlk *nack_block(const void *data, int len);

}  // namespace ucis
