// The switching handler's message: one firmware board message per call,
// awaited with its sub-command as the event. Shared by the switching and the
// device-information calls.
#pragma once

#include <cstdint>

#include "vc_core.h"

namespace vcx {

struct ShCmd {
    unsigned kv_cmd;  // SH_VC_CMD or SH_AG_CMD
    unsigned sub;  // byte 170, also the awaited event
    uint16_t slot;  // byte 165
    uint16_t word;  // bytes 168-169: PassWord or ct_NLPflag
};

// Claims the channel's driver handle, sends c and waits for its answer.
// 0 with the answer's first two data bytes in *slotp (when given); -1 with
// the last error set: EVC_SYSTEM and errno EINVAL for an unknown descriptor,
// errno ENOMEM without a command buffer, the transport's code after a failed
// wait, the answer's error code when it carries one.
int sh_exchange(int dev, const ShCmd &c, unsigned *slotp = nullptr);

}  // namespace vcx
