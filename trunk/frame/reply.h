// Shared pieces of the reply and event decoders: posting, the bounded store
// into the waiting caller's destination, and the device sub-command replies.
#pragma once

#include "ntk.h"

namespace tki {

void post(int dev, long type, int err = 0, const unsigned char *data = nullptr, int len = 0);
// TKEV_ERREVT with one data byte and error ETK_SYSTEM.
void post_err1(int dev, unsigned byte);
// Stores len bytes at the destination, cut at its size; nothing when unset.
void store(NTK_DEVSTRUCT *devp, const void *src, std::size_t len);

// The reply of a device sub-command (KQ_DEVSEND, kv_cmd 2).
void devsend_reply(int dev, NTK_DEVSTRUCT *devp, const kvrn::drvmsg::View &v);

}  // namespace tki
