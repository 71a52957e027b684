// ucis_Extension, word 64 of the line-device table: the dispatcher of the
// ISDN-specific requests the generic interface carries as extensions. A
// synchronous call marks the line device while the extension runs, so that
// the completion of its request reaches the event runtime where the call
// control waits for it.
#include "adapter.h"
#include "extension_ops.h"
#include "sync_mark.h"
#include "ucis_entries.h"

using ucis::ExtCall;
using ucis::Label;
using ucis::trace;

namespace {

struct Extension {
    int id;
    const char *name;
    int (*run)(const ExtCall &);
};

const Extension kExtensions[] = {
    {UCIS_EXID_CALLPROGRESS, "UCIS_EXID_CALLPROGRESS", ucis::ext_CallProgress},
    {UCIS_EXID_GETBCHANSTATE, "UCIS_EXID_GETBCHANSTATE", ucis::ext_GetBChanState},
    {UCIS_EXID_GETDCHANSTATE, "UCIS_EXID_GETDCHANSTATE", ucis::ext_GetDChanState},
    {UCIS_EXID_GETDLINKSTATE, "UCIS_EXID_GETDLINKSTATE", ucis::ext_GetDLinkState},
    {UCIS_EXID_GETENDPOINT, "UCIS_EXID_GETENDPOINT", ucis::ext_GetEndPoint},
    {UCIS_EXID_GETFRAME, "UCIS_EXID_GETFRAME", ucis::ext_GetFrame},
    {UCIS_EXID_GETNETCRV, "UCIS_EXID_GETNETCRV", ucis::ext_GetNetCRV},
    {UCIS_EXID_GETNONCALLMSG, "UCIS_EXID_GETNONCALLMSG", ucis::ext_GetNonCallMsg},
    {UCIS_EXID_PLAYTONE, "UCIS_EXID_PLAYTONE", ucis::ext_PlayTone},
    {UCIS_EXID_SETDLINKSTATE, "UCIS_EXID_SETDLINKSTATE", ucis::ext_SetDLinkState},
    {UCIS_EXID_SNDFRAME, "UCIS_EXID_SNDFRAME", ucis::ext_SndFrame},
    {UCIS_EXID_SNDMSG, "UCIS_EXID_SNDMSG", ucis::ext_SndMsg},
    {UCIS_EXID_SNDNONCALLMSG, "UCIS_EXID_SNDNONCALLMSG", ucis::ext_SndNonCallMsg},
    {UCIS_EXID_STOPTONE, "UCIS_EXID_STOPTONE", ucis::ext_StopTone},
    {UCIS_EXID_TONEREDEFINE, "UCIS_EXID_TONEREDEFINE", ucis::ext_ToneRedefine},
};

}  // namespace

extern "C" {

int ucis_Extension(int dev, int crn, int ext_id, UCParmBlk *parmp, UCParmBlk **retp, int mode) {
    const char *f = __func__;
    unsigned c = static_cast<unsigned>(crn);
    unsigned m = static_cast<unsigned>(mode);
    ucis::Guard g(kvrn::Detailed{}, dev, c, f, "mode=0x%X", m);
    ucis::SyncMark mark(m == 0 ? ucis::attr_of(dev) : nullptr);

    // Only the id's low byte counts.
    int id = ext_id & 0xFF;
    const Extension *ext = nullptr;
    for (const Extension &e : kExtensions)
        if (e.id == id)
            ext = &e;
    int r;
    if (!ext) {
        r = ucis::refuse_arg({dev, c, f}, "Invalid ext_id=0x%X", static_cast<unsigned>(ext_id));
    } else {
        trace(Label::Info, dev, c, f, "%s", ext->name);
        r = ext->run(ExtCall{dev, c, parmp, retp, m});
    }
    return g.ret(r, "return ret_val=%d");
}

}  // extern "C"
