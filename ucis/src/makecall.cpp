// ucis_MakeCall: places a call with the call control's own block, with none,
// or with one built from the core's generic block (which also switches the
// process to the new call model). A synchronous call marks its line device
// while it waits for the connection.
#include "adapter.h"
#include "evtable.h"
#include "makecall.h"
#include "sync_mark.h"
#include "ucis_entries.h"

using ucis::Label;
using ucis::trace;

extern "C" {

int ucis_MakeCall(int dev, int *crnp, char *number, void *mcp, int timeout, unsigned mode) {
    const char *f = __func__;
    ucis::Guard g(kvrn::Detailed{}, dev, 0, f, "%s", "");
    if (timeout == 0) {
        trace(Label::Info, dev, 0, f, "timout == 0");
        timeout = -1;
    }
    CRN *crn = reinterpret_cast<CRN *>(crnp);
    auto place = [&](MAKECALL_BLK *blk) {
        ucis::SyncMark mark(mode == 0 ? ucis::attr_of(dev) : nullptr, ucis::kMakeCallAwaited);
        return cc_MakeCall(dev, crn, number, blk, timeout, mode);
    };
    // Only a call with a block built here writes an exit line; a refused
    // block ends on its error line.
    const auto *m = static_cast<const UCMakeCallBlk *>(mcp);
    if (!m || !m->gen || m->isdn) {
        g.no_exit();
        return g.ret(place(m && m->isdn ? static_cast<MAKECALL_BLK *>(m->isdn) : nullptr));
    }

    ucis::update_table_new_model();
    MAKECALL_BLK blk;
    int r = ucis::prepare_makecall_blk(dev, m->gen, &blk);
    if (r < 0) {
        trace(Label::Error, dev, 0, f, "prepare_makecall_blk failed");
        g.no_exit();
        return g.ret(r);
    }
    return g.ret(place(&blk), "return ret=0x%X");
}

}  // extern "C"
