// The network-interface target of the run-time configuration: the first
// parameter chooses the handler, which takes the rest of the request.
#include "adapter.h"
#include "config.h"

namespace ucis {
namespace {

bool is_link_set(unsigned set) { return set == UCIS_SET_DLINK || set == UCIS_SET_DLINKCFG; }

int dispatch(CfgWalk &w, int (*link)(CfgWalk &), int (*dchan)(CfgWalk &)) {
    if (w.left <= 0)
        return 0;
    if (!w.parm)
        return w.ended();
    unsigned set = w.parm->set_ID, parm = w.parm->parm_ID;
    if (is_link_set(set)) {
        if (parm >= 1 && parm <= 3)
            return link(w);
        return w.refuse(UCCFG_BAD_PARM, "Unknown parm_ID");
    }
    if (set == UCIS_SET_DCHANCFG && dchan)
        return dchan(w);
    trace(Label::Error, w.dev, 0, w.func, "Invalid setID=0x%X", set);
    return w.refuse(UCCFG_BAD_SET, "Invalid setID");
}

}  // namespace

int setNetIfConfigData(CfgWalk &w) {
    w.enter(__func__);
    return dispatch(w, setNetIfLogicalLink, setNetIfDSL);
}

int getNetIfConfigData(CfgWalk &w) {
    w.enter(__func__);
    return dispatch(w, getNetIfLogicalLink, nullptr);
}

}  // namespace ucis
