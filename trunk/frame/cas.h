// Sizes of the CAS signalling-template messages by message code.
#pragma once

#include "tki_ntk.h"

namespace tki {
// Bytes of a request (encoder) or an answer (decoder) of code; -1 unknown.
int cas_request_size(unsigned code);
int cas_answer_size(unsigned code);
}  // namespace tki
