// Bus time-slot switching of a voice channel's three sides: listen,
// unlisten, read the transmit slot, assign and release it. One table row per
// call gives its command, sub-command and checks; one sequence runs them.
#include "fwcodes.h"
#include "sh_msg.h"

namespace {

using vcx::ShCmd;

// These bits decide which arguments run looks at. kSlot and kRead both go through the SC_TSINFO,
// and run checks that pointer only under kList, so a row with either bit must also carry kList.
enum Arg : unsigned {
    kSlot = 1,  // sends the first slot (checked below 2048)
    kList = 2,  // takes an SC_TSINFO (exactly one slot)
    kRead = 4,  // stores the answer's slot
    kPassword = 8,  // sends the PassWord
};

struct ShCall {
    const char *name;
    unsigned kv_cmd, sub, args;
};

constexpr ShCall kListen{"vc_listen", SH_VC_CMD, vcx::SH_LISTEN_RPY, kSlot | kList};
constexpr ShCall kUnlisten{"vc_unlisten", SH_VC_CMD, vcx::SH_UNLISTEN_RPY, 0};
// For the read calls the list serves as output: the caller still has to supply an array with
// sc_numts set to 1, and its first element is overwritten.
constexpr ShCall kGetXmit{"vc_getxmitslot", SH_VC_CMD, vcx::SH_RdTxTs_RPY, kList | kRead};
constexpr ShCall kAssign{"vc_assignxmitslot", SH_VC_CMD, vcx::SH_TALK_RPY, kSlot | kList | kPassword};
constexpr ShCall kUnassign{"vc_unassignxmitslot", SH_VC_CMD, vcx::SH_UNTALK_RPY, kPassword};
constexpr ShCall kListenEcr{"vc_listenecr", SH_VC_CMD, vcx::SH_LISTENECR_RPY, kSlot | kList};
// Same command, sub-command and checks as kListenEcr; the two calls differ only in the word sent,
// which here comes from the echo-cancel parameters.
constexpr ShCall kListenEcrEx{"vc_listenecrex", SH_VC_CMD, vcx::SH_LISTENECR_RPY, kSlot | kList};
constexpr ShCall kUnlistenEcr{"vc_unlistenecr", SH_VC_CMD, vcx::SH_UNLISTENECR_RPY, 0};
constexpr ShCall kGetXmitEcr{"vc_getxmitslotecr", SH_VC_CMD, vcx::SH_RdTxTsECR_RPY, kList | kRead};
constexpr ShCall kAssignEcr{"vc_assignxmitslotecr", SH_VC_CMD, vcx::SH_ASSIGNTTSECR_RPY, kSlot | kList | kPassword};
constexpr ShCall kUnassignEcr{"vc_unassignxmitslotecr", SH_VC_CMD, vcx::SH_UNASSIGNTTSECR_RPY, kPassword};
// The analog rows reuse the sub-commands of their voice counterparts, and SH_AG_CMD alone directs
// them to the analog side.
constexpr ShCall kAgListen{"ag_listen", SH_AG_CMD, vcx::SH_LISTEN_RPY, kSlot | kList};
constexpr ShCall kAgUnlisten{"ag_unlisten", SH_AG_CMD, vcx::SH_UNLISTEN_RPY, 0};
constexpr ShCall kAgGetXmit{"ag_getxmitslot", SH_AG_CMD, vcx::SH_RdTxTs_RPY, kList | kRead};
constexpr ShCall kAgAssign{"ag_assignxmitslot", SH_AG_CMD, vcx::SH_TALK_RPY, kSlot | kList | kPassword};
constexpr ShCall kAgUnassign{"ag_unassignxmitslot", SH_AG_CMD, vcx::SH_UNTALK_RPY, kPassword};

// The checks, the message and the answer of one switching call. ecr is the
// echo-cancel parameters of vc_listenecrex (else null); word the PassWord.
int run(vcx::EntryGuard &g, int dev, const ShCall &c, SC_TSINFO *ts, unsigned short word,
        const VC_ECRCT *ecr = nullptr) {
    bool list = c.args & kList;
    // A missing list or slot array is refused before anything is read.
    if (list && (!ts || (ts->sc_numts >= 1 && !ts->sc_tsarrayp)))
        return g.fail(EVC_BADPARM);
    uint16_t slot = 0;
    // An empty list has no first slot to read, so it passes here with slot 0 and is refused by the
    // count check further down.
    if ((c.args & kSlot) && ts->sc_numts >= 1) {
        // Slots travel as 16 bits: a number is checked as the board gets it.
        slot = static_cast<uint16_t>(ts->sc_tsarrayp[0]);
        // The conversion wraps: -1 becomes 65535 and is refused, while 65541 becomes 5 and is sent
        // as slot 5.
        if (slot >= KV_BUS_SLOTS)
            return g.fail(EVC_BADPARM);
    }
    if (!is_chan(dev))
        return g.fail(EVC_BADPARM);
    // Tested after the slot and the descriptor, which settles the error a caller sees: two slots
    // starting with 3000 give EVC_BADPARM, two starting with 5 give EVC_SH_BADEXTTS.
    if (list && ts->sc_numts != 1)
        return g.fail(EVC_SH_BADEXTTS);
    // Replaces the 0 passed by vc_listenecrex. Its row has no kPassword, so the condition in the
    // message below also tests ecr; otherwise the flag would be sent as 0.
    if (ecr) {
        if (!VC_ISVALIDCT(ecr))
            return g.fail(EVC_BADPARM);
        word = ecr->ct_NLPflag;
    }
    unsigned got = 0;
    // The fourth field reads as (kPassword or ecr) ? word : 0. A failure returns without a new
    // code, so the last error stays as sh_exchange left it.
    if (vcx::sh_exchange(dev, ShCmd{c.kv_cmd, c.sub, slot, (c.args & kPassword) || ecr ? word : uint16_t(0)},
                         (c.args & kRead) ? &got : nullptr) != 0)
        return g.fail();
    // Written only after a successful exchange, so a failed read leaves the caller's array as it
    // was. The checks above have established one element and a non-null array.
    if (c.args & kRead)
        ts->sc_tsarrayp[0] = static_cast<int>(got);
    return g.ret(0);
}

}  // namespace

extern "C" {

// The function name supplies both the trace label and the QN5_ forwarding code, so a call added
// through this macro needs a matching QN5_ constant. Forwarding comes before the checks in run, so
// a forwarded call passes its list on unexamined.
#define SH_FORWARDED_LIST(fn, call)                                                                                    \
    int fn(int chDev, SC_TSINFO *sc_tsinfop) {                                                                         \
        vcx::EntryGuard g(chDev, #fn);                                                                                 \
        if (g.forward(QN5_##fn, sc_tsinfop))                                                                           \
            return g.result();                                                                                         \
        return run(g, chDev, call, sc_tsinfop, 0);                                                                     \
    }
// The null list is fine only for rows without kList; with such a row run would refuse every call
// with EVC_BADPARM.
#define SH_FORWARDED(fn, call)                                                                                         \
    int fn(int chDev) {                                                                                                \
        vcx::EntryGuard g(chDev, #fn);                                                                                 \
        if (g.forward(QN5_##fn))                                                                                       \
            return g.result();                                                                                         \
        return run(g, chDev, call, nullptr, 0);                                                                        \
    }
// The assign and release calls take the driver path for every device and
// trace under the Internal labels.
#define SH_ASSIGN(fn, call)                                                                                            \
    int fn(int chDev, SC_TSINFO *sc_tsinfop, unsigned short PassWord) {                                                \
        vcx::EntryGuard g(chDev, #fn, true);                                                                           \
        return run(g, chDev, call, sc_tsinfop, PassWord);                                                              \
    }
#define SH_RELEASE(fn, call)                                                                                           \
    int fn(int chDev, unsigned short PassWord) {                                                                       \
        vcx::EntryGuard g(chDev, #fn, true);                                                                           \
        return run(g, chDev, call, nullptr, PassWord);                                                                 \
    }

// Each function is paired with its row by hand here, and the compiler accepts any row. The macro
// has to fit the row's bits: a list macro for kList, an assign or release macro for kPassword,
// since the forwarded ones pass 0 as the word.
SH_FORWARDED_LIST(vc_listen, kListen)
SH_FORWARDED(vc_unlisten, kUnlisten)
SH_FORWARDED_LIST(vc_getxmitslot, kGetXmit)
SH_ASSIGN(vc_assignxmitslot, kAssign)
SH_RELEASE(vc_unassignxmitslot, kUnassign)
SH_FORWARDED_LIST(vc_listenecr, kListenEcr)
SH_FORWARDED(vc_unlistenecr, kUnlistenEcr)
SH_FORWARDED_LIST(vc_getxmitslotecr, kGetXmitEcr)
SH_ASSIGN(vc_assignxmitslotecr, kAssignEcr)
SH_RELEASE(vc_unassignxmitslotecr, kUnassignEcr)
SH_FORWARDED_LIST(ag_listen, kAgListen)
SH_FORWARDED(ag_unlisten, kAgUnlisten)
SH_FORWARDED_LIST(ag_getxmitslot, kAgGetXmit)
SH_ASSIGN(ag_assignxmitslot, kAgAssign)
SH_RELEASE(ag_unassignxmitslot, kAgUnassign)

int vc_listenecrex(int chDev, SC_TSINFO *sc_tsinfop, VC_ECRCT *EcrCTp) {
    vcx::EntryGuard g(chDev, "vc_listenecrex");
    if (g.forward(QN5_vc_listenecrex, sc_tsinfop, EcrCTp))
        return g.result();
    // Refused here because run takes a null pointer to mean a call without echo-cancel parameters
    // and would carry out a plain vc_listenecr.
    if (!EcrCTp)
        return g.fail(EVC_BADPARM);
    return run(g, chDev, kListenEcrEx, sc_tsinfop, 0, EcrCTp);
}
}
