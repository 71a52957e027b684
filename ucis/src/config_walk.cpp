// The walk of a configuration request over its parameters and items.
#include "adapter.h"
#include "config.h"
#include "isdnlib.h"
#include "parmblk.h"

namespace ucis {

// Walks a request's parameter block and the caller's result list in step, so the item at hand
// belongs to the parameter at hand. cfg_walk starts both at their first entry, next and refuse
// move both on, and finish marks the items that were never reached.
CfgWalk cfg_walk(const char *func, int dev, UCParmBlk *blk, UCCfgResultList *list) {
    CfgWalk w{func, dev, blk, const_cast<UCParmData *>(parm_first(blk)), nullptr, 0};
    // Without a usable list, item stays null and left stays 0, so finish writes nothing.
    if (list && list->items && list->count > 0) {
        w.item = list->items;
        w.left = list->count;
    }
    return w;
}

void CfgWalk::enter(const char *handler) {
    func = handler;
    Guard g(kvrn::Detailed{}, dev, 0, func, "%s", "");
    g.no_exit();
}

void CfgWalk::next() {
    parm = const_cast<UCParmData *>(parm_next(blk, parm));
    ++item;
    --left;
}

int CfgWalk::ended() {
    trace(Label::Error, dev, 0, func, "parameter block ends before item %d from the end", left);
    isdntk_set_lasterr(dev, E_ISBADPAR);
    return -1;
}

int CfgWalk::refuse(short s, const char *why) {
    trace(Label::Error, dev, 0, func, "set_ID=0x%X,parm_ID=0x%X,%s", parm->set_ID, parm->parm_ID, why);
    status(s);
    isdntk_set_lasterr(dev, E_ISBADPAR);
    // Comes last, since the trace above still reads the refused parameter. A handler must not call
    // next() again after a refusal.
    next();
    return -1;
}

void CfgWalk::finish() {
    for (; left > 0; --left)
        item++->status = UCCFG_NOT_PROCESSED;
}

void cfg_mark_all(UCCfgResultList *list, short s) {
    if (!list || !list->items)
        return;
    for (int i = 0; i < list->count; ++i)
        list->items[i].status = s;
}

}  // namespace ucis
