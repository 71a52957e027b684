// The event decoder of unsolicited driver messages (cm_msg_type 5).
#include "reply.h"
#include "seams.h"

namespace tki {

EV_EBLK *mt_event(const kvrn::drvmsg::View &v) {
    (void)v;
    return nullptr;
}

}  // namespace tki
