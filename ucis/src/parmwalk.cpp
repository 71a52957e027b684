// The checked parameter walk of the make-call block and the extensions.
#include "parmwalk.h"

#include <cstdarg>
#include <cstdio>

#include "adapter.h"
#include "isdnlib.h"
#include "kvnames.h"
#include "parmblk.h"

namespace ucis {
namespace {

// Used just for the trace of an unknown parameter in a known set. A set that gains a rule needs a
// row here too, or name_of has only the "?" to fall back on.
const kvrn::NameRow kSetNames[] = {
    {UCSET_CHAN_CAPABILITY, "UCSET_CHAN_CAPABILITY"},
    {UCIS_SET_BEARERCHNL, "UCIS_SET_BEARERCHNL"},
    {UCIS_SET_DLINK, "UCIS_SET_DLINK"},
    {UCIS_SET_FACILITY, "UCIS_SET_FACILITY"},
    {UCIS_SET_GENERIC, "UCIS_SET_GENERIC"},
    {UCIS_SET_TONE, "UCIS_SET_TONE"},
    {UCIS_SET_IE, "UCIS_SET_IE"},
    {UCIS_SET_SNDMSG, "UCIS_SET_SNDMSG"},
    {UCIS_SET_CALLPROGRESS, "UCIS_SET_CALLPROGRESS"},
};

// Names the type for the exact-size error trace. Sizes other than 1 and 2 all read as "int", so a
// rule of another width would be traced misleadingly.
const char *size_name(unsigned size) {
    switch (size) {
    case 1: return "char";
    case 2: return "short";
    default: return "int";
    }
}

// Records the error both on the line device and in the call control, then gives -1 so that callers
// can return its result directly.
int refuse(const WalkFor &w) {
    isdntk_set_lasterr(w.dev, E_ISBADPAR);
    cc_seterror(E_ISBADPAR);
    return -1;
}

// The entry's rule, or -1 after tracing why none fits.
int rule_of(const WalkFor &w, const UCParmData *e, const ParmRule *rules, std::size_t n) {
    // Decides between the two closing traces: a set that some rule names but whose parameter none
    // does, or a set that no rule names.
    bool set_known = false;
    for (std::size_t i = 0; i < n; ++i) {
        const ParmRule &r = rules[i];
        if (r.set != e->set_ID)
            continue;
        set_known = true;
        if (r.parm != e->parm_ID)
            continue;
        // With size 10, an at_most rule takes values of 0 to 10 bytes, while an exact rule takes
        // 10 bytes and nothing else.
        if (r.at_most ? e->value_size <= r.size : e->value_size == r.size)
            return static_cast<int>(i);
        if (r.at_most)
            trace(Label::Error, w.dev, w.crn, w.func, "%s,parm_datap->value_size > UCIS_MAXLEN_IEDATA", r.name);
        else
            trace(Label::Error, w.dev, w.crn, w.func, "%s,parm_datap->value_size != sizeof(%s)", r.name,
                  size_name(r.size));
        // The first rule with this set and parameter settles the matter. A second row for the same
        // pair with another size would never be tried.
        return -1;
    }
    if (set_known)
        trace(Label::Error, w.dev, w.crn, w.func, "%s,Unknown parm_ID=0x%X", kvrn::name_of(kSetNames, e->set_ID, "?"),
              static_cast<unsigned>(e->parm_ID));
    else
        trace(Label::Error, w.dev, w.crn, w.func, "Unknown set_ID=0x%X", static_cast<unsigned>(e->set_ID));
    return -1;
}

}  // namespace

// Entries are handed over as they are checked, so take has already seen those before a bad one
// when -1 comes back. A null or empty block gives 0 without calling take.
int walk_parms(const WalkFor &w, const UCParmBlk *blk, const ParmRule *rules, std::size_t n, const TakeParm &take,
               bool first_only) {
    for (const UCParmData *e = parm_first(blk); e; e = first_only ? nullptr : parm_next(blk, e)) {
        int r = rule_of(w, e, rules, n);
        if (r < 0)
            return refuse(w);
        take(r, e);
    }
    return 0;
}

int refuse_arg(const WalkFor &w, const char *fmt, ...) {
    // vsnprintf cuts a longer reason at 159 characters and still ends it with a zero.
    char why[160];
    va_list ap;
    va_start(ap, fmt);
    std::vsnprintf(why, sizeof why, fmt, ap);
    va_end(ap);
    // The finished text goes through "%s" so that a percent sign in it is not read as a format
    // again.
    trace(Label::Error, w.dev, w.crn, w.func, "%s", why);
    return refuse(w);
}

}  // namespace ucis
