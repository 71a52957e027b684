// Data links of the network-interface target: the address, state and
// configuration a request names, then one ISDN call that sets or reads
// them. Nothing is sent when any parameter failed.
#include "adapter.h"
#include "cclib.h"
#include "config.h"
#include "kvbytes.h"

namespace ucis {
namespace {

// What the parameters of a data-link request name.
struct LinkRequest {
    DLINK addr{0, 0};
    // Sent as it is when a set request names a CES or SAPI but no state.
    unsigned state = 255;
    DLINK_CFG cfg{};
    bool state_change = false;  // any UCIS_SET_DLINK parameter
    // Item of the last parameter taken. The walk is past its end when the ISDN call is made, so a
    // refusal is recorded here.
    UCCfgResult *last = nullptr;
    // Parameters whose values a get fills.
    UCParmData *state_p = nullptr, *protocol_p = nullptr, *cfgstate_p = nullptr, *tei_p = nullptr;
};

struct LinkParm {
    unsigned short set;
    unsigned short parm;
    unsigned char size;
};

// Each row needs a matching case in take(): a pair listed here without one would fall into a
// default branch and be stored as the state or the TEI.
const LinkParm kLinkParms[] = {
    {UCIS_SET_DLINK, UCIS_PARM_DLINK_CES, 1},         {UCIS_SET_DLINK, UCIS_PARM_DLINK_SAPI, 1},
    {UCIS_SET_DLINK, UCIS_PARM_DLINK_STATE, 4},       {UCIS_SET_DLINKCFG, UCIS_PARM_DLINKCFG_PROTOCOL, 4},
    {UCIS_SET_DLINKCFG, UCIS_PARM_DLINKCFG_STATE, 4}, {UCIS_SET_DLINKCFG, UCIS_PARM_DLINKCFG_TEI, 1},
};

int int_of(const UCParmData *e) { return static_cast<int>(kvrn::get_u32le(e->value_buf, 0)); }

// Relies on collect() having checked the pair and its size. A repeated parameter overwrites the
// earlier one, and a get then fills only the later one's buffer.
void take(LinkRequest &q, UCParmData *e) {
    if (e->set_ID == UCIS_SET_DLINK) {
        q.state_change = true;
        switch (e->parm_ID) {
        case UCIS_PARM_DLINK_CES: q.addr.ces = e->value_buf[0]; break;
        case UCIS_PARM_DLINK_SAPI: q.addr.sapi = e->value_buf[0]; break;
        default: q.state = static_cast<unsigned>(int_of(e)); q.state_p = e;
        }
        return;
    }
    switch (e->parm_ID) {
    case UCIS_PARM_DLINKCFG_PROTOCOL:
        q.cfg.protocol = int_of(e);
        q.protocol_p = e;
        break;
    case UCIS_PARM_DLINKCFG_STATE:
        q.cfg.state = int_of(e);
        q.cfgstate_p = e;
        break;
    // The byte is read as signed, so 0xFF becomes -1.
    default: q.cfg.tei = static_cast<signed char>(e->value_buf[0]); q.tei_p = e;
    }
}

// Takes every remaining parameter; -1 at the first that fails.
int collect(CfgWalk &w, LinkRequest &q) {
    while (w.left > 0) {
        if (!w.parm)
            return w.ended();
        w.status(UCCFG_PROCESSED);
        const LinkParm *lp = nullptr;
        bool known_set = false;
        for (const LinkParm &p : kLinkParms) {
            // Gathered over all rows, so that a wrong set and a wrong parameter in a known set get
            // different statuses.
            known_set = known_set || p.set == w.parm->set_ID;
            if (p.set == w.parm->set_ID && p.parm == w.parm->parm_ID)
                lp = &p;
        }
        if (!known_set)
            return w.refuse(UCCFG_BAD_SET, "Unknown set_ID");
        if (!lp)
            return w.refuse(UCCFG_BAD_PARM, "Unknown parm_ID");
        if (w.parm->value_size != lp->size)
            return w.refuse(UCCFG_BAD_SIZE, "wrong value_size");
        take(q, w.parm);
        // Must come before next(), which moves w.item on.
        q.last = w.item;
        w.next();
    }
    return 0;
}

// Marks only the last item taken; the earlier ones keep their processed status although the call
// failed as a whole.
int refused(CfgWalk &w, LinkRequest &q, const char *call) {
    trace(Label::Error, w.dev, 0, w.func, "%s failed", call);
    if (q.last)
        q.last->status = UCCFG_REFUSED;
    return -1;
}

// A null pointer means the request did not name this value, so there is nothing to fill.
void put_int(UCParmData *e, unsigned v) {
    if (e)
        kvrn::put_u32le(e->value_buf, 0, v);
}

// Enters the handler: its trace name, then every parameter taken.
int begin(CfgWalk &w, const char *func, LinkRequest &q) {
    // The name comes from the caller, since __func__ in here would give "begin".
    w.enter(func);
    return collect(w, q);
}

}  // namespace

int setNetIfLogicalLink(CfgWalk &w) {
    LinkRequest q;
    if (begin(w, __func__, q) != 0)
        return -1;
    // A single UCIS_SET_DLINK parameter makes the whole request a state request; the configuration
    // is sent only when there is none.
    if (q.state_change) {
        if (cc_SetDLinkState(w.dev, &q.addr, &q.state) != 0)
            return refused(w, q, "cc_SetDLinkState");
    } else if (cc_SetDLinkCfg(w.dev, &q.addr, &q.cfg) != 0) {
        return refused(w, q, "cc_SetDLinkCfg");
    }
    return 0;
}

int getNetIfLogicalLink(CfgWalk &w) {
    LinkRequest q;
    if (begin(w, __func__, q) != 0)
        return -1;
    // The values that came in with the request are not used as input, apart from the address; the
    // buffers are written only after the ISDN call succeeded.
    if (q.state_change) {
        unsigned state = 0;
        if (cc_GetDLinkState(w.dev, &q.addr, &state) != 0)
            return refused(w, q, "cc_GetDLinkState");
        put_int(q.state_p, state);
        return 0;
    }
    // The address is zero here in any case: naming a CES or SAPI would have made this a state
    // request.
    DLINK link{0, 0};
    DLINK_CFG cfg{};
    if (cc_GetDLinkCfg(w.dev, &link, &cfg) != 0)
        return refused(w, q, "cc_GetDLinkCfg");
    put_int(q.protocol_p, static_cast<unsigned>(cfg.protocol));
    put_int(q.cfgstate_p, static_cast<unsigned>(cfg.state));
    // The TEI value is one byte long, so put_int, which writes four, cannot be used.
    if (q.tei_p)
        q.tei_p->value_buf[0] = static_cast<unsigned char>(cfg.tei);
    return 0;
}

}  // namespace ucis
