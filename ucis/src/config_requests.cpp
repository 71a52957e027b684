// The run-time configuration entries of the library table: set, get and
// query of a line device's settings, by target, and the exported words the
// call-configuration parameters are stored in.
#include "adapter.h"
#include "config.h"
#include "isdnlib.h"
#include "ucis_entries.h"

using ucis::CfgWalk;
using ucis::Label;
using ucis::trace;

extern "C" {

int nCallAck = 0;
int nCallProc = 0;
int nMinInfo = 0;
int nMaxInfo = 0;
int ucis_receive_info_buf = 0;

}  // extern "C"

namespace {

using Handler = int (*)(CfgWalk &);

// The request of the entry point g on its target; a request refused before
// its handler runs ends on its error line.
int run(ucis::Guard &g, int target_type, int target_id, UCParmBlk *blk, UCCfgResultList *list, Handler netif,
        Handler chan) {
    if (!list) {
        trace(Label::Error, target_id, 0, g.fn(), "no result list");
        isdntk_set_lasterr(target_id, E_ISBADPAR);
        g.no_exit();
        return g.fail();
    }
    Handler h = target_type == UCTGT_CCLIB_NETIF ? netif : target_type == UCTGT_CCLIB_CHAN ? chan : nullptr;
    if (!h) {
        trace(Label::Error, target_id, 0, g.fn(), "Invalid target_type=%d", target_type);
        ucis::cfg_mark_all(list, UCCFG_BAD_TARGET);
        isdntk_set_lasterr(target_id, E_ISBADPAR);
        g.no_exit();
        return g.fail();
    }
    CfgWalk w = ucis::cfg_walk(g.fn(), target_id, blk, list);
    int r = h(w) == 0 ? 0 : -1;
    w.finish();
    return g.ret(r, "return ret_val=%d");
}

}  // namespace

extern "C" {

int ucis_SetConfigData(int target_type, int target_id, UCParmBlk *blk, int fourth, UCCfgResultList *list, void *,
                       void *) {
    ucis::Guard g(kvrn::Detailed{}, target_id, 0, __func__, "target_type=%d", target_type);
    if (fourth != 0) {
        trace(Label::Error, target_id, 0, __func__, "Invalid argument=%d", fourth);
        ucis::cfg_mark_all(list, UCCFG_REFUSED);
        isdntk_set_lasterr(0, E_ISBADPAR);
        g.no_exit();
        return g.fail();
    }
    return run(g, target_type, target_id, blk, list, ucis::setNetIfConfigData, ucis::setChanConfigData);
}

int ucis_GetConfigData(int target_type, int target_id, UCParmBlk *blk, UCCfgResultList *list, void *, void *) {
    ucis::Guard g(kvrn::Detailed{}, target_id, 0, __func__, "target_type=%d", target_type);
    return run(g, target_type, target_id, blk, list, ucis::getNetIfConfigData, ucis::getChanConfigData);
}

int ucis_QueryConfigData(int, int, void *, void *, void *) {
    ucis::Guard g(kvrn::Detailed{}, 0, 0, __func__, "%s", "");
    g.no_exit();  // nothing to query: the entry line alone
    return g.ret(0);
}

}  // extern "C"
