// The extensions that send or set: call progress, the data-link state, a
// layer-2 frame, an in-call message and a message without call reference.
// Each builds its zeroed ISDN block from the checked parameters; a
// parameter not given leaves its field 0, one given twice keeps the last.
#include <cstring>

#include "adapter.h"
#include "extension_ops.h"
#include "parmblk.h"

namespace ucis {

// Turns the parameters of an extension request into the arguments of one call-control call each.
// Every handler lists the parameters it accepts as rules, and walk_parms hands each match to the
// take lambda with the rule's index. A walk that fails ends in -1 before anything is sent;
// otherwise the library's result is returned as it is. Since take goes by index, the order of the
// rules and the tests in take must change together.
int ext_CallProgress(const ExtCall &x) {
    static const ParmRule kRules[] = {
        {UCIS_SET_CALLPROGRESS, UCIS_PARM_CALLPROGRESS_INDICATOR, 4, false, "UCIS_PARM_CALLPROGRESS_INDICATOR"}};
    int indicator = 0;
    auto take = [&indicator](int, const UCParmData *e) { indicator = static_cast<int>(parm_value(e)); };
    if (walk_parms(x.in(__func__), x.parms, kRules, take, true) != 0)
        return -1;
    return cc_CallProgress(x.crn, indicator);
}

int ext_SetDLinkState(const ExtCall &x) {
    // The macro expands to two rules, CES as 0 and SAPI as 1, so the state is rule 2.
    static const ParmRule kRules[] = {UCIS_DLINK_RULES,
                                      {UCIS_SET_DLINK, UCIS_PARM_DLINK_STATE, 4, false, "UCIS_PARM_DLINK_STATE"}};
    DLINK link{};
    unsigned state = 0;
    auto take = [&](int rule, const UCParmData *e) {
        if (rule == 2)
            state = parm_value(e);
        else
            (rule == 0 ? link.ces : link.sapi) = e->value_buf[0];
    };
    if (walk_parms(x.in(__func__), x.parms, kRules, take) != 0)
        return -1;
    return cc_SetDLinkState(x.dev, &link, &state);
}

int ext_SndFrame(const ExtCall &x) {
    static const ParmRule kRules[] = {UCIS_DLINK_RULES, UCIS_IEDATA_RULE};
    L2_BLK frame;
    std::memset(&frame, 0, sizeof frame);
    auto take = [&frame](int rule, const UCParmData *e) {
        if (rule == 2) {
            // The copy checks no size itself: the only limit is the one in UCIS_IEDATA_RULE, which
            // must not exceed the block's data array.
            std::memcpy(frame.data, e->value_buf, e->value_size);
            // The length decides how much counts. If data of 10 bytes is followed by data of 4,
            // length is 4 and bytes 4 to 9 still hold the first data.
            frame.length = e->value_size;
        } else {
            (rule == 0 ? frame.ces : frame.sapi) = e->value_buf[0];
        }
    };
    if (walk_parms(x.in(__func__), x.parms, kRules, take) != 0)
        return -1;
    return cc_SndFrame(x.dev, &frame);
}

int ext_SndMsg(const ExtCall &x) {
    // Without a data-link address the element data is rule 0 and the message type rule 1.
    static const ParmRule kRules[] = {UCIS_IEDATA_RULE,
                                      {UCIS_SET_SNDMSG, UCIS_PARM_SNDMSGTYPE, 4, false, "UCIS_PARM_SNDMSGTYPE"}};
    IE_BLK ie;
    std::memset(&ie, 0, sizeof ie);
    int type = 0;
    auto take = [&](int rule, const UCParmData *e) {
        if (rule == 1) {
            type = static_cast<int>(parm_value(e));
            // Keeps the type's value from being copied into the element data below.
            return;
        }
        std::memcpy(ie.data, e->value_buf, e->value_size);
        ie.length = e->value_size;
    };
    if (walk_parms(x.in(__func__), x.parms, kRules, take) != 0)
        return -1;
    return cc_SndMsg(x.crn, type, &ie);
}

int ext_SndNonCallMsg(const ExtCall &x) {
    // The indexes run CES 0, SAPI 1, reference type 2, element data 3 and message type 4.
    static const ParmRule kRules[] = {UCIS_DLINK_RULES,
                                      {UCIS_SET_GENERIC, UCIS_PARM_CRNTYPE, 4, false, "UCIS_PARM_CRNTYPE"},
                                      UCIS_IEDATA_RULE,
                                      {UCIS_SET_SNDMSG, UCIS_PARM_SNDMSGTYPE, 4, false, "UCIS_PARM_SNDMSGTYPE"}};
    NONCRN_BLK msg;
    // Cleared before the walk, because take writes only the fields whose parameters are given.
    std::memset(&msg, 0, sizeof msg);
    int crn_type = 0, type = 0;
    auto take = [&](int rule, const UCParmData *e) {
        switch (rule) {
        case 0: msg.nCes = e->value_buf[0]; break;
        case 1: msg.nSapi = e->value_buf[0]; break;
        case 2: crn_type = static_cast<int>(parm_value(e)); break;
        case 3:
            std::memcpy(msg.data, e->value_buf, e->value_size);
            msg.length = e->value_size;
            break;
        // Stands for rule 4. A rule added to the list needs its own case, or its value would
        // replace the message type.
        default: type = static_cast<int>(parm_value(e)); break;
        }
    };
    if (walk_parms(x.in(__func__), x.parms, kRules, take) != 0)
        return -1;
    // Goes out on the line device, with the reference type in place of the call reference that
    // ext_SndMsg uses.
    return cc_SndNonCallMsg(x.dev, crn_type, type, &msg);
}

}  // namespace ucis
