// The inner entry points of the frame's decoders: the event and reply
// decoders of a received message, which the stream retriever calls.
#pragma once

#include "kvdrvmsg.h"
#include "kql.h"

namespace tki {
// Decoders of a received message (a view into the retriever's buffers).
EV_EBLK *mt_reply(const kvrn::drvmsg::View &v);
EV_EBLK *mt_event(const kvrn::drvmsg::View &v);
}  // namespace tki
