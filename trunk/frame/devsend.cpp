// Replies of the device sub-commands (KQ_DEVSEND): a non-zero firmware
// status is the error event; each listed sub-command posts its completion.
#include "reply.h"

namespace tki {

void devsend_reply(int dev, NTK_DEVSTRUCT *devp, const kvrn::drvmsg::View &v) {
    (void)devp;
    unsigned sub = v.reply_u8(6);
    post_err1(dev, sub);
}

}  // namespace tki
