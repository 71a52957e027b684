// The ISDN code's entry in the trunk frame's families: the messages of the
// shared stream it takes (its replies and events, and the driver's
// messages of its line devices), its retriever, its result texts and the
// calls of the basic-rate boards and channels.
#include "ccbri.h"
#include "decode.h"
#include "family.h"

namespace {

constexpr unsigned kLineMessages[] = {0x2009, 0x200A, 0x200B};

bool takes(const kvrn::drvmsg::View &v) {
    if (v.reply_u8(0) == ISDN_CMD)
        return true;
    for (unsigned id : kLineMessages)
        if (v.ident() == id)
            return true;
    return false;
}

const tki::BasicRateOps kBasicRate = {
    bri_getparm,          bri_setparm, bri_tstcom,   bri_tstdat,      bri_assignxmitslot,
    bri_unassignxmitslot, bri_listen,  bri_unlisten, bri_getxmitslot, bri_getctinfo,
};

}  // namespace

TKI_FAMILY(isdn) { tki::register_family({"isdn", takes, is_evtretriever, cc_ResultMsg, &kBasicRate}); }
