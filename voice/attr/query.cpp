// The ATVC_ getters that ask the driver or the board: state, line status,
// hook state, transfer count, ring count, digits in the firmware buffer and
// the last detected tone. A second-generation device is forwarded first.
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "../core/fwcodes.h"
#include "../core/trace.h"
#include "kql.h"
#include "vcxx_internal.h"

namespace {

constexpr int RINGCNT_DATASZ = 8;
// The reply code that marks success in toneid_query. It goes into the command's reply entry, while
// the wait itself is for EV_TONEID.
constexpr int RPY_TONEID = vcx::bd_reply(vcx::TN_BD_ID, vcx::TN_LASTERMCMPLT);
constexpr long EV_TONEID = vcx::TN_LASTERMCMPLT;  // posted under the completion's sub-command

VC_EXTATTR *attr_of(int ddd) { return static_cast<VC_EXTATTR *>(_kq_claim(ddd, VC_KEY_EXTATTR)); }

// Event data of up to 8 bytes sits inside the block and needs no release; longer data is a heap
// block that the receiver owns. The pointer is cleared, so a second call does nothing, but
// ev_bytes must be used before this.
void free_evdata(EV_EBLK &eb) {
    if (eb.ev_len > 8 && eb.ev_datap != nullptr) {
        free(eb.ev_datap);
        eb.ev_datap = nullptr;
    }
}

// The event data of a block that _vc_sync filled.
const unsigned char *ev_bytes(const EV_EBLK &eb) {
    // A length of 8 still reads the inline bytes; 9 reads through the pointer. This must match the
    // test in free_evdata.
    return eb.ev_len > 8 ? static_cast<const unsigned char *>(eb.ev_datap) : eb.ev_data;
}

// A handle of -1 cast to unsigned becomes the largest value, fails the range test and gives null.
// The result can also be null for a handle in range, so callers test it.
VC_DEVSTRUCT *devrec(unsigned handle) { return handle < VC_MAX_DEVICES ? vc_handle[handle].vc_devp : nullptr; }

// The count is taken from the attribute record, not from the reply's data, so it is read only
// after the wait has ended without an error event.
long ringcnt_query(int ddd) {
    VC_EXTATTR *a = attr_of(ddd);
    if (a == nullptr)
        return AT_FAILURE;
    const int handle = kq_claimdev(ddd);
    if (handle == -1) {
        errno = EINVAL;
        return -1;
    }
    unsigned char *cmd = vc_getfreecmd(MT_DRVCMD, MC_RINGCNT, static_cast<unsigned>(handle), 1, 0);
    vc_setreply(cmd, 0, RL_KIND, MC_RINGCNT, 0);
    unsigned char *data = vc_getfreebuf(static_cast<unsigned>(handle));
    if (data == nullptr) {
        errno = ENOMEM;
        return -1;
    }
    // The clearing also sets byte 1 to 0, which is what makes this a query, so it must come before
    // byte 2 is filled in.
    std::memset(data, 0, RINGCNT_DATASZ);
    data[2] = 1;  // byte 1 = 0: a query
    EV_EBLK eb;
    std::memset(&eb, 0, sizeof eb);
    if (_vc_send_sync(vc_gblctl.vc_strfd, cmd, KV_DRVCMD_SZ, data, RINGCNT_DATASZ, ddd, 1, MC_RINGCNT, VCEV_BDERROR, -1,
                      &eb, 1, 0) == -1)
        return -1;
    // Released before the event code is tested, so that the refused path frees the data too.
    // ev_event stays readable because only the data pointer is touched.
    free_evdata(eb);
    // The driver refusing the query is a failure, not the count kept before it.
    if (eb.ev_event == VCEV_BDERROR) {
        vcx::linef(false, ddd, vcx::Lbl::Error, "(ev_event == %d) ring count query refused", VCEV_BDERROR);
        return -1;
    }
    return a->ringcnt;
}

// The checks before a channel query of the firmware: a channel (else
// EVC_BADPARM), for the tone query also a board with tone identification
// (else EVC_BADPROD); then EVC_SYSTEM until the answer comes, and the
// driver handle (-1 with errno EINVAL for an unknown descriptor).
int channel_query_handle(int ddd, bool needs_tone_id) {
    if (!is_chan(ddd)) {
        vc_set_lasterr(ddd, EVC_BADPARM);
        return -1;
    }
    if (needs_tone_id && (ATVC_PRODUCT(ddd) & CORVELCARD) == 0) {
        vc_set_lasterr(ddd, EVC_BADPROD);
        return -1;
    }
    // Set in advance so that the queries can simply return -1 on a later failure; they replace it
    // with EVC_NOERROR only once they have an answer.
    vc_set_lasterr(ddd, EVC_SYSTEM);
    const int handle = kq_claimdev(ddd);
    if (handle == -1)
        errno = EINVAL;
    return handle;
}

// The digit count does not come back in the event. It is written to a local variable registered
// with the device record, and the event only tells that the wait is over.
long bufdigs_query(int ddd) {
    const int handle = channel_query_handle(ddd, false);
    if (handle == -1)
        return -1;
    VC_DEVSTRUCT *devp = devrec(static_cast<unsigned>(handle));
    if (devp == nullptr)
        return -1;
    unsigned char *cmd = vc_getfreecmd(MT_FWCMD, MC_CHCMD, static_cast<unsigned>(handle), 1, 0);
    vc_setreply(cmd, 0, RL_KIND, KV_RPTBUF, 0);
    cmd[KVD_CMD] = vcx::CMD_GETBUFDIGS;
    const long errevt = vc_error_type(cmd);
    unsigned short count = 0;
    // Registered before the command is sent, so that the destination is in place when the reply
    // arrives.
    _vc_setparmdest(devp, &count, sizeof count);
    EV_EBLK eb;
    std::memset(&eb, 0, sizeof eb);
    const int rc =
        _vc_send_sync(vc_gblctl.vc_strfd, cmd, KV_DRVCMD_SZ, nullptr, 0, ddd, 1, KV_RPTBUF, errevt, -1, &eb, 0, 0);
    // Done before rc is tested: on a failed wait too, the device record must not keep the address
    // of a variable on this stack frame.
    _vc_clrparmdest(devp);
    if (rc == -1)
        return -1;
    free_evdata(eb);
    if (eb.ev_event == static_cast<unsigned>(errevt))
        return -1;
    vc_set_lasterr(ddd, EVC_NOERROR);
    // An unsigned short widened to long is 0 to 65535, so a count can't be mistaken for the -1 of
    // a failure.
    return count;
}

long toneid_query(int ddd) {
    const int handle = channel_query_handle(ddd, true);
    if (handle == -1)
        return -1;
    // Two reply entries: entry 0 takes the board's error reply, entry 1 the completed tone
    // request.
    unsigned char *cmd = vc_getfreecmd(MT_FWCMD, MC_BDMSG, static_cast<unsigned>(handle), 2, 1);
    vc_setreply(cmd, 0, RL_KIND, vcx::TN_DEVERROR_RPY, 0);
    vc_setreply(cmd, 1, RL_KIND, RPY_TONEID, 0);
    cmd[KVD_CMD] = vcx::TN_BD_ID;
    cmd[KVD_CMD_SUB2] = vcx::TN_LASTERM;
    const long errevt = vc_error_type(cmd);
    EV_EBLK eb;
    std::memset(&eb, 0, sizeof eb);
    if (_vc_send_sync(vc_gblctl.vc_strfd, cmd, KV_DRVCMD_SZ, nullptr, 0, ddd, 1, EV_TONEID, errevt, -1, &eb, 0, 0) ==
        -1)
        return -1;
    long r = -1;
    // The reply must be exactly one VC_CST long. With any other length, or the error event, r
    // stays -1 and the last error stays EVC_SYSTEM.
    if (eb.ev_event != static_cast<unsigned>(errevt) && eb.ev_len == sizeof(VC_CST)) {
        VC_CST cst;
        std::memcpy(&cst, ev_bytes(eb), sizeof cst);
        r = cst.cst_event;
        vc_set_lasterr(ddd, EVC_NOERROR);
    }
    // Comes after the copy into cst, since ev_bytes may point into the heap block freed here.
    free_evdata(eb);
    return r;
}

// The answer is what the call stores in prev; its return value only decides between success and
// failure.
long state_query(int ddd) {
    unsigned short prev = 0;
    return _vc_state(ddd, CS_IDLE, CS_IDLE, &prev) < 0 ? AT_FAILURE : prev;
}

long linest_query(int ddd) {
    unsigned int lstat = 0;
    return vc_getlstat(ddd, &lstat) < 0 ? AT_FAILURE : static_cast<long>(lstat);
}

long hookst_query(int ddd) {
    unsigned int lstat = 0;
    if (vc_getlstat(ddd, &lstat) < 0)
        return AT_FAILURE;
    // Only bit 3 counts: a status of 0x0C answers KV_ONHOOK, 0x04 answers KV_OFFHOOK.
    return (lstat & 0x08) ? KV_ONHOOK : KV_OFFHOOK;
}

// Sends no command: the count is read straight from the library's own device record, found through
// the driver handle.
long trcount_query(int ddd) {
    const int handle = kq_claimdev(ddd);
    if (handle == -1) {
        errno = EINVAL;
        return AT_FAILURE;
    }
    VC_DEVSTRUCT *devp = devrec(static_cast<unsigned>(handle));
    return devp ? static_cast<long>(devp->dv_trcount) : AT_FAILURE;
}

// Exactly one of fwd and query runs. A forwarded device therefore skips the channel and product
// checks and the last-error changes made by the queries above.
long query_getter(int ddd, const char *fn, long (*fwd)(int), long (*query)(int)) {
    vcx::ext_enter(ddd, fn);
    long r = _vc_isqn5(ddd) ? fwd(ddd) : query(ddd);
    vcx::ext_exit(ddd, fn, r);
    return r;
}

}  // namespace

extern "C" {

long ATVC_STATE(int ddd) { return query_getter(ddd, "ATVC_STATE", QN5_ATVC_STATE, state_query); }
long ATVC_LINEST(int ddd) { return query_getter(ddd, "ATVC_LINEST", QN5_ATVC_LINEST, linest_query); }
long ATVC_HOOKST(int ddd) { return query_getter(ddd, "ATVC_HOOKST", QN5_ATVC_HOOKST, hookst_query); }
long ATVC_TRCOUNT(int ddd) { return query_getter(ddd, "ATVC_TRCOUNT", QN5_ATVC_TRCOUNT, trcount_query); }
long ATVC_RINGCNT(int ddd) { return query_getter(ddd, "ATVC_RINGCNT", QN5_ATVC_RINGCNT, ringcnt_query); }
long ATVC_BUFDIGS(int ddd) { return query_getter(ddd, "ATVC_BUFDIGS", QN5_ATVC_BUFDIGS, bufdigs_query); }
long ATVC_TONEID(int ddd) { return query_getter(ddd, "ATVC_TONEID", QN5_ATVC_TONEID, toneid_query); }
}
