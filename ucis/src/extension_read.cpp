// The extensions that read: channel and data-link states, the network call
// reference, a layer-2 frame and a message without call reference. Each
// answers through a new parameter block built by the core, handed back
// only when the read succeeded and the whole block could be built.
#include <cstring>

#include "adapter.h"
#include "ccbri.h"
#include "extension_ops.h"
#include "isdnlib.h"
#include "parmblk.h"

namespace ucis {
namespace {

constexpr int kEndpointUnsupported = 900;

// An answer block under construction.
class Answer {
public:
    void add(int set, int parm, int size, int value) { ok_ = ok_ && parm_add(&blk_, set, parm, size, value) >= 0; }
    void add_data(int set, int parm, int size, const void *data) {
        ok_ = ok_ && parm_add_data(&blk_, set, parm, size, data) >= 0;
    }
    // The read's result r; the block goes to *retp when r is 0 and the block
    // is whole, else it is released (and a failed build gives -1).
    int give(int r, UCParmBlk **retp) {
        if (r == 0 && ok_ && retp) {
            *retp = blk_;
            return 0;
        }
        if (blk_)
            core_call<int>(UCCORE_FREE_EXTDATA, -1, static_cast<void *>(blk_));
        return r == 0 && !ok_ ? -1 : r;
    }

private:
    UCParmBlk *blk_ = nullptr;
    bool ok_ = true;
};

// A one-word answer of a read that succeeded.
int answer_word(const ExtCall &x, int r, int set, int parm, unsigned value) {
    Answer a;
    if (r == 0)
        a.add(set, parm, 4, static_cast<int>(value));
    return a.give(r, x.retp);
}

// The data-link address and element data of a frame or message read.
int answer_link_data(const ExtCall &x, int r, unsigned ces, unsigned sapi, unsigned length, const void *data) {
    Answer a;
    if (r == 0) {
        a.add(UCIS_SET_DLINK, UCIS_PARM_DLINK_CES, 1, static_cast<int>(ces & 0xFF));
        a.add(UCIS_SET_DLINK, UCIS_PARM_DLINK_SAPI, 1, static_cast<int>(sapi & 0xFF));
        // The entry's size is one byte: the length's low byte.
        a.add_data(UCIS_SET_IE, UCIS_PARM_IEDATA, static_cast<int>(length & 0xFF), data);
    }
    return a.give(r, x.retp);
}

}  // namespace

int ext_GetBChanState(const ExtCall &x) {
    unsigned state = 0;
    int r = cc_GetBChanState(x.dev, &state);
    return answer_word(x, r, UCIS_SET_CHANSTATE, UCIS_PARM_BCHANSTATE, state);
}

int ext_GetDChanState(const ExtCall &x) {
    unsigned state = 0;
    int r = cc_GetDChanState(x.dev, &state);
    return answer_word(x, r, UCIS_SET_CHANSTATE, UCIS_PARM_DCHANSTATE, state);
}

int ext_GetDLinkState(const ExtCall &x) {
    static const ParmRule kRules[] = {UCIS_DLINK_RULES};
    DLINK link{};
    int bad = walk_parms(x.in(__func__), x.parms, kRules, [&link](int rule, const UCParmData *e) {
        (rule == 0 ? link.ces : link.sapi) = e->value_buf[0];
    });
    if (bad)
        return bad;
    unsigned state = 0;
    int r = cc_GetDLinkState(x.dev, &link, &state);
    return answer_word(x, r, UCIS_SET_DLINK, UCIS_PARM_DLINK_STATE, state);
}

// No end-point read exists: the right request is refused as unsupported.
int ext_GetEndPoint(const ExtCall &x) {
    static const ParmRule kRules[] = {{UCIS_SET_GENERIC, UCIS_PARM_EVENTDATAP, 4, false, "UCIS_PARM_EVENTDATAP"}};
    bool right = false;
    if (walk_parms(
            x.in(__func__), x.parms, kRules, [&right](int, const UCParmData *) { right = true; }, true) != 0)
        return -1;
    if (!right)
        return refuse_arg(x.in(__func__), "no UCIS_PARM_EVENTDATAP");
    trace(Label::Error, x.dev, x.crn, __func__, "return -1");
    isdntk_set_lasterr(x.dev, kEndpointUnsupported);
    cc_seterror(kEndpointUnsupported);
    return -1;
}

int ext_GetFrame(const ExtCall &x) {
    L2_BLK frame;
    std::memset(&frame, 0, sizeof frame);
    int r = cc_GetFrame(x.dev, &frame);
    return answer_link_data(x, r, frame.ces, frame.sapi, frame.length, frame.data);
}

int ext_GetNetCRV(const ExtCall &x) {
    unsigned crv = 0;
    int r = cc_GetNetCRV(x.crn, &crv);
    return answer_word(x, r, UCIS_SET_GENERIC, UCIS_PARM_NETCRV, crv);
}

int ext_GetNonCallMsg(const ExtCall &x) {
    NONCRN_BLK msg;
    std::memset(&msg, 0, sizeof msg);
    int r = cc_GetNonCallMsg(x.dev, &msg);
    return answer_link_data(x, r, static_cast<unsigned>(msg.nCes), static_cast<unsigned>(msg.nSapi),
                            static_cast<unsigned short>(msg.length), msg.data);
}

}  // namespace ucis
