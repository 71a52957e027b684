// The steps every call command shares: the device checks in their order,
// the command block and data part, the pending user elements behind the
// built ones, and the send with or without a wait.
#include "calls/command.h"

#include <cerrno>

namespace isdn {

// Leaves the interface id in c.ifc, which the header needs later; 0xFFFF is the value for none.
bool check_ifc(Traced &t, Cmd &c) {
    c.ifc = ifc_of(c.dev);
    if (c.ifc != 0xFFFF)
        return true;
    t.fail(kBadIfc, "ifc_id == -1");
    return false;
}

// Must pass before get_blocks, which narrows c.h to 16 bits and could no longer tell -1 from a
// handle.
bool check_handle(Traced &t, Cmd &c) {
    c.h = kq_claimdev(c.dev);
    if (c.h != -1)
        return true;
    errno = EINVAL;
    t.fail(kSystem, "hand == -1");
    return false;
}

bool check_record(Traced &t, Cmd &c) {
    c.ldp = is_get_infop(c.dev);
    if (c.ldp)
        return true;
    t.fail(kSystem, "ldp == NULL");
    return false;
}

// The replies argument is the number of reply entries the caller means to write with entries.
// Without a data part the put and elem calls must not be used, since they write straight into
// c.m.buf.
bool get_blocks(Traced &t, Cmd &c, int replies, bool data_part) {
    c.m.cmd =
        ntk_getfreecmd(MT_FWCMD, KQ_DEVSEND, static_cast<unsigned short>(c.h), static_cast<unsigned short>(replies), 1);
    if (!c.m.cmd) {
        errno = ENOMEM;
        t.fail(kNoMem, "ntk_getfreecmd failed");
        return false;
    }
    if (!data_part)
        return true;
    c.m.buf = ntk_getfreebuf();
    if (!c.m.buf) {
        errno = ENOMEM;
        t.fail(kNoMem, "ntk_getfreebuf failed");
        return false;
    }
    return true;
}

bool check_callid(Traced &t, Cmd &c) {
    c.callid = is_crn2callid(c.dev, c.crn);
    if (c.callid != IS_INVCALLID)
        return true;
    t.fail(kBadCallid, "call_id == IS_INVCALLID");
    return false;
}

bool check_ts(Traced &t, Cmd &c) {
    c.ts = ts_of(c.dev);
    if (c.ts != IS_INVTS)
        return true;
    t.fail(kBadTs, "tslot == IS_INVTS");
    return false;
}

// Stops at the first check that fails, so the recorded error belongs to the earliest one. Need
// bits add checks: cc_PutEvt passes only kDataPart and so skips the line record and the call id,
// while the time slot is checked in every case.
bool prepare(Traced &t, Cmd &c, unsigned need, int replies) {
    if (!check_ifc(t, c) || !check_handle(t, c))
        return false;
    if ((need & kRecord) && !check_record(t, c))
        return false;
    if (!get_blocks(t, c, replies, need & kDataPart))
        return false;
    if ((need & kCallid) && !check_callid(t, c))
        return false;
    return check_ts(t, c);
}

void append_pending(Traced &t, Cmd &c) {
    // The store starts with a 32-bit little-endian byte count, and the elements follow from offset
    // 4. The record is looked up here when the caller did not load it, and a missing record or
    // store counts as nothing pending.
    LD_CC_INFO_T *r = c.ldp ? c.ldp : is_get_infop(c.dev);
    std::uint32_t n = r && r->lc_ie ? kvrn::get_u32le(r->lc_ie, 0) : 0;
    if (n == 0) {
        trace(g_IsdnTlgInformationLabel, c.dev, c.crn, t.fn(), "No user-specified IEs");
        return;
    }
    // Bounds the copy should the stored count exceed the limit; cc_SetInfoElem itself keeps it
    // below.
    if (n > MAXINFOELEMSIZE)
        n = MAXINFOELEMSIZE;
    c.put(r->lc_ie + 4, n);
    // Emptied as soon as the bytes are copied, so they go out with one command only. A send that
    // fails later does not bring them back.
    kvrn::put_u32le(r->lc_ie, 0, 0);
    trace(g_IsdnTlgInformationLabel, c.dev, c.crn, t.fn(), "User-specified IEs");
}

bool send_wait(Traced &t, Cmd &c, unsigned waitevt, unsigned errevt, int timeout, unsigned mode, int atomic) {
    // Kept for judge, which compares it with the error event. The event block c.m.eb filled by the
    // wait is what judge reads.
    c.waitevt = waitevt;
    if (_ntk_send_sync(ntk_gblctl.ntk_fd, c.m.cmd, NTK_CMDSZ, c.m.buf, c.m.buf ? c.len : 0, c.dev, atomic,
                       static_cast<unsigned short>(waitevt), static_cast<unsigned short>(errevt), timeout, &c.m.eb, 0,
                       static_cast<int>(mode)) == 0)
        return true;
    cc_seterror(static_cast<int>(ntk_lasterr(c.dev)));
    trace_error(c.dev, c.crn, t.fn(), "_ntk_send_sync failed");
    t.ret(-1);
    return false;
}

bool send_only(Traced &t, Cmd &c) {
    if (ntk_send2drvr(ntk_gblctl.ntk_fd, c.m.cmd, NTK_CMDSZ, c.m.buf, c.m.buf ? c.len : 0) == 0)
        return true;
    cc_seterror(static_cast<int>(ntk_lasterr(c.dev)));
    trace_error(c.dev, c.crn, t.fn(), "ntk_send2drvr failed");
    t.ret(-1);
    return false;
}

int judge(Traced &t, Cmd &c, unsigned mode, unsigned errevt) {
    // Nothing was waited for, so the event block holds no outcome and must not be examined.
    if (mode == EV_ASYNC)
        return t.ret(0);
    // When one event serves as both the awaited and the error event, its arrival counts as
    // success.
    if (c.m.eb.ev_event == errevt && errevt != c.waitevt) {
        cc_seterror(static_cast<int>(ntk_lasterr(c.dev)));
        trace_error(c.dev, c.crn, t.fn(), "ev_event == errevt");
        return t.ret(-1);
    }
    return t.ret(0);
}

bool check_mode(Traced &t, unsigned mode) {
    if (mode == 0 || mode == EV_ASYNC)
        return true;
    t.fail(kBadParm, "Invalid mode");
    return false;
}

bool check_wait(Traced &t, unsigned mode, int *timeout) {
    if (!check_mode(t, mode))
        return false;
    // The time-out is not looked at in this mode: -5 passes here but is refused in mode 0.
    if (mode == EV_ASYNC)
        return true;
    if (*timeout < -1) {
        trace_error(t.dev(), 0, t.fn(), "Invalid timeout == %d", *timeout);
        t.fail(kBadParm, "Invalid timeout");
        return false;
    }
    if (*timeout == -1)
        *timeout = -2;
    return true;
}

int line_of(CRN crn, Cmd &c) {
    // Comes before any trace of a call command, as the caller can build its Traced only once the
    // device is known from here.
    IsdnTlgInit();
    c.crn = crn;
    return cc_CRN2LineDev(crn, &c.dev);
}

}  // namespace isdn
