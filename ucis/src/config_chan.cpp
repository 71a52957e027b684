// The channel target of the run-time configuration: bearer capability,
// addresses, generic settings, the SPID, the call configuration and the
// event mask of one line device, one parameter at a time.
#include <cstring>

#include "adapter.h"
#include "cclib.h"
#include "config.h"
#include "config_entry.h"
#include "isdnlib.h"
#include "kvbytes.h"

namespace ucis {
namespace {

// Applies or reads back the parameters of a channel request one by one, in the order they arrive.
// walk_chan looks up each in kChanParms, and setter or getter turns the row's kind into the
// function that does the work. That function returns 0 to go on or -1 to stop the walk, so
// parameters set before a failure stay in effect. Items not reached are left to the caller, which
// ends the walk with finish().
enum class Kind { Int, Var, CallConfig, MaskSet, MaskGet };

// One parameter of the channel target: how it is handled, its value type
// and ISDN parameter (or its word, or its event-mask action).
struct ChanParm {
    unsigned short set;
    unsigned short parm;
    const char *name;
    Kind kind;
    int type;
    // Passed to the ISDN call as it stands; what it means depends on kind, so a MaskSet row holds
    // a CCACT_ action here and not a parameter number.
    unsigned isdn;
    // Must be set in a CallConfig row, as set_call_config writes through it unchecked; nullptr in
    // the other rows.
    int *word;
};

// A row is found by its set and parm together, and known_set reads the same rows, so a new
// parameter or set needs only a row here.
const ChanParm kChanParms[] = {
    {UCSET_CALL_CONFIG, UCPARM_CALLACK, "UCPARM_CALLACK", Kind::CallConfig, 0, 0, &nCallAck},
    {UCSET_CALL_CONFIG, UCPARM_CALLPROC, "UCPARM_CALLPROC", Kind::CallConfig, 0, 0, &nCallProc},
    {UCSET_CALL_CONFIG, UCPARM_MIN_INFO, "UCPARM_MIN_INFO", Kind::CallConfig, 0, 0, &nMinInfo},
    {UCSET_CALL_CONFIG, UCPARM_MAX_INFO, "UCPARM_MAX_INFO", Kind::CallConfig, 0, 0, &nMaxInfo},
    {UCSET_CHAN_CAPABILITY, UCPARM_TYPE, "UCPARM_TYPE", Kind::Int, eBC_XFER_CAP, 0x403, nullptr},
    {UCSET_CHAN_CAPABILITY, UCPARM_CAPABILITY, "UCPARM_CAPABILITY", Kind::Int, eBC_USR_L1PROTOCOL, 0x406, nullptr},
    {UCSET_CHAN_CAPABILITY, UCPARM_RATE, "UCPARM_RATE", Kind::Int, eBC_USR_RATE, 0x407, nullptr},
    {UCIS_SET_ADDRESS, UCIS_PARM_CALLEDADDRESSPLAN, "UCIS_PARM_CALLEDADDRESSPLAN", Kind::Int, eADDR_PLAN, 0x7004,
     nullptr},
    {UCIS_SET_ADDRESS, UCIS_PARM_CALLEDADDRESSTYPE, "UCIS_PARM_CALLEDADDRESSTYPE", Kind::Int, eADDR_TYPE, 0x7003,
     nullptr},
    {UCIS_SET_ADDRESS, UCIS_PARM_CALLINGADDRESSPLAN, "UCIS_PARM_CALLINGADDRESSPLAN", Kind::Int, eADDR_PLAN, 0x6C04,
     nullptr},
    {UCIS_SET_ADDRESS, UCIS_PARM_CALLINGADDRESSTYPE, "UCIS_PARM_CALLINGADDRESSTYPE", Kind::Int, eADDR_TYPE, 0x6C03,
     nullptr},
    {UCIS_SET_BEARERCHNL, UCIS_PARM_TRANSFERMODE, "UCIS_PARM_TRANSFERMODE", Kind::Int, eBC_XFER_MODE, 0x404, nullptr},
    {UCIS_SET_BEARERCHNL, UCIS_PARM_TRANSFERRATE, "UCIS_PARM_TRANSFERRATE", Kind::Int, eBC_XFER_RATE, 0x405, nullptr},
    {UCIS_SET_GENERIC, UCIS_PARM_CALLINGPRESENTATION, "UCIS_PARM_CALLINGPRESENTATION", Kind::Int, eCALLING_PRESENTATION,
     0x6C05, nullptr},
    {UCIS_SET_GENERIC, UCIS_PARM_CALLINGSCREENING, "UCIS_PARM_CALLINGSCREENING", Kind::Int, eCALLING_SCREENING, 0x6C06,
     nullptr},
    {UCIS_SET_GENERIC, UCIS_PARM_DIRECTORYNUMBER, "UCIS_PARM_DIRECTORYNUMBER", Kind::Var, eDIRECTORY_NUMBER, 0x7015,
     nullptr},
    {UCIS_SET_GENERIC, UCIS_PARM_RECEIVEINFOBUF, "UCIS_PARM_RECEIVEINFOBUF", Kind::Int, eRECEIVE_INFO_BUF,
     RECEIVE_INFO_BUF, nullptr},
    {UCIS_SET_GENERIC, UCIS_PARM_SUBADDRESSNUMBER, "UCIS_PARM_SUBADDRESSNUMBER", Kind::Var, eSUBADDR_NUMBER, 0x7115,
     nullptr},
    {UCIS_SET_DCHANCFG, UCIS_PARM_DCHANCFG_SPID, "UCIS_PARM_DCHANCFG_SPID", Kind::Var, eSPID_NUMBER, 0x8000, nullptr},
    {UCIS_SET_EVENTMSK, UCIS_PARM_ADDMSK, "UCIS_PARM_ADDMSK", Kind::MaskSet, 0, CCACT_ADDMSK, nullptr},
    {UCIS_SET_EVENTMSK, UCIS_PARM_SETMSK, "UCIS_PARM_SETMSK", Kind::MaskSet, 0, CCACT_SETMSK, nullptr},
    {UCIS_SET_EVENTMSK, UCIS_PARM_SUBMSK, "UCIS_PARM_SUBMSK", Kind::MaskSet, 0, CCACT_SUBMSK, nullptr},
    {UCIS_SET_EVENTMSK, UCIS_PARM_GETMSK, "UCIS_PARM_GETMSK", Kind::MaskGet, 0, 0, nullptr},
};

// The ISDN mask bit the adapter keeps in every mask it sets.
constexpr unsigned kAdapterMaskBit = 0x4000;

bool known_set(unsigned set) {
    for (const ChanParm &p : kChanParms)
        if (p.set == set)
            return true;
    return false;
}

// nullptr means the pair has no row; walk_chan then asks known_set whether the set or only the
// parameter is unknown.
const ChanParm *find(unsigned set, unsigned parm) {
    for (const ChanParm &p : kChanParms)
        if (p.set == set && p.parm == parm)
            return &p;
    return nullptr;
}

// Reads four bytes whatever value_size says, so the handlers check for a size of 4 first.
int value_int(const UCParmData *e) { return static_cast<int>(kvrn::get_u32le(e->value_buf, 0)); }
void put_int(UCParmData *e, int v) { kvrn::put_u32le(e->value_buf, 0, static_cast<unsigned>(v)); }

// The ISDN call control refused: status 12, its own error kept.
int refused(CfgWalk &w, const char *call) {
    trace(Label::Error, w.dev, 0, w.func, "%s failed", call);
    w.status(UCCFG_REFUSED);
    w.next();
    return -1;
}

// Used once the work has succeeded: the item keeps the processed status walk_chan gave it before
// the handler ran.
int done(CfgWalk &w) {
    w.next();
    return 0;
}

// Converts the generic value by p.type before sending it: an address plan of 4 goes out as 9,
// while a type without a table, such as eBC_XFER_MODE, goes out unchanged.
int set_int(CfgWalk &w, const ChanParm &p) {
    if (w.parm->value_size != 4)
        return w.refuse(UCCFG_BAD_SIZE, "value_size != sizeof(int)");
    int v = 0;
    if (convertUCtoCCValue(value_int(w.parm), &v, p.type) != 0) {
        trace(Label::Error, w.dev, 0, w.func, "%s,no ISDN value for %d", p.name, value_int(w.parm));
        // The conversion makes no ISDN call that could leave an error on the device, so the error
        // is set here before refused() reports the failure.
        isdntk_set_lasterr(w.dev, E_ISBADPAR);
        return refused(w, "convertUCtoCCValue");
    }
    if (cc_SetParm(w.dev, p.isdn, v) != 0)
        return refused(w, "cc_SetParm");
    // Raised only after the device took the setting. The word is shared by the whole process, not
    // kept per device, and nothing here clears it again.
    if (p.type == eRECEIVE_INFO_BUF)
        ucis_receive_info_buf = 1;
    return done(w);
}

int get_int(CfgWalk &w, const ChanParm &p) {
    if (w.parm->value_size != 4)
        return w.refuse(UCCFG_BAD_SIZE, "value_size != sizeof(int)");
    unsigned v = 0;
    if (cc_GetParm(w.dev, p.isdn, &v) != 0)
        return refused(w, "cc_GetParm");
    int out = 0;
    // The result is not checked: an ISDN value without a row reaches the requester as -1, and the
    // item still counts as processed.
    convertCCtoUCValue(static_cast<int>(v), &out, p.type);
    put_int(w.parm, out);
    return done(w);
}

// Sends the bytes as they are, with no conversion by type; PARM_INFO carries the length, so no
// terminating zero is needed.
int set_var(CfgWalk &w, const ChanParm &p) {
    PARM_INFO info;
    std::memset(&info, 0, sizeof info);
    info.parmdatalen = w.parm->value_size;
    std::memcpy(info.parmdata, w.parm->value_buf, w.parm->value_size);
    if (cc_SetParmEx(w.dev, p.isdn, &info) != 0)
        return refused(w, "cc_SetParmEx");
    return done(w);
}

int get_var(CfgWalk &w, const ChanParm &p) {
    PARM_INFO info;
    std::memset(&info, 0, sizeof info);
    if (cc_GetParmEx(w.dev, p.isdn, &info) != 0)
        return refused(w, "cc_GetParmEx");
    // The shorter length wins: a 10-byte value read into a 4-byte buffer gives its first 4 bytes
    // without an error. A shorter value leaves the rest of the buffer as it was, and value_size is
    // not updated.
    std::size_t n = info.parmdatalen < w.parm->value_size ? info.parmdatalen : w.parm->value_size;
    std::memcpy(w.parm->value_buf, info.parmdata, n);
    return done(w);
}

// Stores the value in one of the exported words and makes no ISDN call. The word is global, so a
// setting made through one line device holds for all of them.
int set_call_config(CfgWalk &w, const ChanParm &p) {
    if (w.parm->value_size != 4)
        return w.refuse(UCCFG_BAD_SIZE, "value_size != sizeof(int)");
    *p.word = value_int(w.parm);
    return done(w);
}

int set_mask(CfgWalk &w, const ChanParm &p) {
    if (w.parm->value_size != 4)
        return w.refuse(UCCFG_BAD_SIZE, "value_size != sizeof(int)");
    unsigned mask = 0;
    if (UCtoCCEvtMsk(static_cast<unsigned>(value_int(w.parm)), &mask) != 0) {
        // The item is left as it is; the final pass shows it unprocessed.
        trace(Label::Error, w.dev, 0, w.func, "%s,UCtoCCEvtMsk failed", p.name);
        return -1;
    }
    int r = 0;
    // Subtracting needs two calls: with the adapter's bit merged into the mask, as in the other
    // branch, the bit itself would be taken away. It is added again afterwards, so it is set
    // whatever was subtracted.
    if (p.isdn == CCACT_SUBMSK) {
        cc_SetEvtMsk(w.dev, mask, CCACT_SUBMSK);
        r = cc_SetEvtMsk(w.dev, kAdapterMaskBit, CCACT_ADDMSK);
    } else {
        // The bit must be merged in because CCACT_SETMSK replaces the whole mask. A generic mask
        // of 0x6 converts to 0xC and is sent as 0x400C.
        r = cc_SetEvtMsk(w.dev, mask | kAdapterMaskBit, static_cast<int>(p.isdn));
    }
    if (r != 0)
        return refused(w, "cc_SetEvtMsk");
    return done(w);
}

int get_mask(CfgWalk &w) {
    if (w.parm->value_size != 4)
        return w.refuse(UCCFG_BAD_SIZE, "value_size != sizeof(int)");
    unsigned mask = 0;
    if (cc_GetEvtMsk(w.dev, &mask) != 0)
        return refused(w, "cc_GetEvtMsk");
    // The adapter's own bit stays hidden, since 0x4000 has no pair in the translation: an ISDN
    // mask of 0x400C is reported as 0x6.
    put_int(w.parm, static_cast<int>(CCtoUCEvtMsk(mask)));
    return done(w);
}

using Apply = int (*)(CfgWalk &, const ChanParm &);

// Walks the request with the handler each parameter's kind chooses; a kind
// without handler (a get of a set-only parameter) is refused with 4.
int walk_chan(CfgWalk &w, Apply (*choose)(Kind)) {
    int r = 0;
    while (w.left > 0 && r == 0) {
        if (!w.parm)
            return w.ended();
        const ChanParm *p = find(w.parm->set_ID, w.parm->parm_ID);
        Apply a = p ? choose(p->kind) : nullptr;
        // The set is tested before the handler, so an unknown set gets its own status; a known set
        // with an unknown parameter, or one without a handler in this direction, falls to the next
        // branch.
        if (!known_set(w.parm->set_ID)) {
            trace(Label::Error, w.dev, 0, w.func, "Invalid setID=0x%X", w.parm->set_ID);
            r = w.refuse(UCCFG_BAD_SET, "Invalid setID");
        } else if (!a) {
            r = w.refuse(UCCFG_BAD_PARM, "Unknown parm_ID");
        } else {
            trace(Label::Info, w.dev, 0, w.func, "%s", p->name);
            // Set before the handler runs, because the handler may replace it with a failure and
            // then moves the walk to the next item.
            w.status(UCCFG_PROCESSED);
            r = a(w, *p);
        }
    }
    return r;
}

Apply setter(Kind k) {
    switch (k) {
    case Kind::Int: return set_int;
    case Kind::Var: return set_var;
    case Kind::CallConfig: return set_call_config;
    case Kind::MaskSet: return set_mask;
    // Reading the mask is no set operation, so UCIS_PARM_GETMSK in a set request ends as an
    // unknown parameter.
    case Kind::MaskGet: return nullptr;
    }
    return nullptr;
}

Apply getter(Kind k) {
    switch (k) {
    case Kind::Int: return get_int;
    case Kind::Var: return get_var;
    // get_mask needs no table row; the lambda only gives it the signature of Apply.
    case Kind::MaskGet: return [](CfgWalk &w, const ChanParm &) { return get_mask(w); };
    case Kind::CallConfig:
    case Kind::MaskSet: return nullptr;
    }
    return nullptr;
}

}  // namespace

int setChanConfigData(CfgWalk &w) {
    w.enter(__func__);
    return walk_chan(w, setter);
}

int getChanConfigData(CfgWalk &w) {
    w.enter(__func__);
    return walk_chan(w, getter);
}

}  // namespace ucis
