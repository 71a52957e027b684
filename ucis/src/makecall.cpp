// ucis_MakeCall: places a call with the call control's own block, with none,
// or with one built from the core's generic block (which also switches the
// process to the new call model).
#include "adapter.h"
#include "evtable.h"
#include "makecall.h"
#include "ucis_entries.h"

using ucis::Label;
using ucis::trace;

extern "C" {

int ucis_MakeCall(int dev, int *crnp, char *number, void *mcp, int timeout, unsigned mode) {
    const char *f = __func__;
    trace(Label::Entry, dev, 0, f, "%s", "");
    if (timeout == 0) {
        trace(Label::Info, dev, 0, f, "timout == 0");
        timeout = -1;
    }
    CRN *crn = reinterpret_cast<CRN *>(crnp);
    const auto *m = static_cast<const UCMakeCallBlk *>(mcp);
    if (!m || (!m->gen && !m->isdn))
        return cc_MakeCall(dev, crn, number, nullptr, timeout, mode);
    if (m->isdn)
        return cc_MakeCall(dev, crn, number, static_cast<MAKECALL_BLK *>(m->isdn), timeout, mode);

    ucis::update_table_new_model();
    MAKECALL_BLK blk;
    int r = ucis::prepare_makecall_blk(dev, m->gen, &blk);
    if (r < 0) {
        trace(Label::Error, dev, 0, f, "prepare_makecall_blk failed");
        return r;
    }
    r = cc_MakeCall(dev, crn, number, &blk, timeout, mode);
    trace(Label::Exit, dev, 0, f, "return ret=0x%X", static_cast<unsigned>(r));
    return r;
}

}  // extern "C"
