// Line restart: the pending and closing bits of a line, the emptying of a
// line after a restart or before a close, and the abort message that asks
// the firmware to give up a restart.
#include <cerrno>

#include "isdn.h"
#include "kql.h"

extern "C" {

// Yields 2 rather than 1 when the bit is set, so test the result for nonzero; a line with no
// record reads as not closing.
int is_isclose(int dev) {
    LD_CC_INFO_T *r = is_get_infop(dev);
    return r && (r->restart & 2) ? 2 : 0;
}

int is_restart(int dev) {
    LD_CC_INFO_T *r = is_get_infop(dev);
    return r && (r->restart & 1) ? 1 : 0;
}

int is_clean_restart(int dev) {
    if (_kq_remove(dev, KQ_KEY_CALLSTRUCT) != 0)
        ntk_set_lasterr(dev, isdn::kSystem);
    LD_CC_INFO_T *r = is_get_infop(dev);
    if (!r)
        return 0;
    // Every call of the line, newest first, until none is left.
    for (int guard = 0; r->lc_crn_list && guard < 4 * MAX_CALLS_PER_LINE; ++guard) {
        // The loop ends by itself only if releases empty lc_crn_list; guard caps it at 4 *
        // MAX_CALLS_PER_LINE rounds and a failed release stops it at once. Either way the list and
        // both maps are reset below.
        int crn = is_LineDev2CRN0(dev);
        if (is_release_crn(dev, static_cast<CRN>(crn)) != 0)
            break;
    }
    std::lock_guard<std::mutex> g(isdn::critical());
    if (r->lc_rie)
        kvrn::put_u32le(r->lc_rie, 0, 0);
    if (r->lc_ie)
        kvrn::put_u32le(r->lc_ie, 0, 0);
    // Clears the pending bit alone, so a line that is also closing goes from 3 to 2 and is_isclose
    // still answers for it.
    r->restart = static_cast<unsigned char>(r->restart & ~1u);
    r->lc_crn_list = nullptr;
    r->lc_crn_rotator = 0;
    std::memset(r->lc_callid_map, 0, sizeof r->lc_callid_map);
    std::memset(r->lc_crn_map, 0, sizeof r->lc_crn_map);
    return 0;
}

int is_RestartAbort(int linedev) {
    isdn::Traced t(linedev, 0, "is_RestartAbort");
    LD_CC_INFO_T *r = is_get_infop(linedev);
    if (!r)
        return t.fail(isdn::kSystem, "ldp == NULL");
    // Once the record is known, a failure also ends the pending state, so is_restart gives 0
    // again. Success leaves the bit set, for is_clean_restart to clear.
    auto failed = [&](int err, const char *what) {
        r->restart = static_cast<unsigned char>(r->restart & ~1u);
        return t.fail(err, what);
    };
    unsigned ifc = isdn::ifc_of(linedev);
    if (ifc == 0xFFFF)
        return failed(isdn::kBadIfc, "ifc_id == -1");
    int h = kq_claimdev(linedev);
    if (h == -1)
        return failed(isdn::kSystem, "hand == -1");
    tki::Msg m;
    m.cmd = ntk_getfreecmd(MT_FWCMD, KQ_DEVSEND, static_cast<unsigned short>(h), 0, 1);
    m.buf = ntk_getfreebuf();
    if (!m.cmd || !m.buf) {
        errno = ENOMEM;
        return failed(isdn::kNoMem, "no memory");
    }
    unsigned ts = isdn::ts_of(linedev);
    if (ts == IS_INVTS)
        return failed(isdn::kBadTs, "tslot == IS_INVTS");
    m.buf[0] = isdn::ISDN_RESTART;
    isdn::put_hdr(m.cmd, ifc, 0, 1, isdn::ISDN_ECHO, ts & 0x7F);
    if (ntk_send2drvr(ntk_gblctl.ntk_fd, m.cmd, NTK_CMDSZ, m.buf, 1) == -1) {
        // The error here is the device's last error, not a fixed code, so the bit is cleared by
        // hand instead of through failed().
        r->restart = static_cast<unsigned char>(r->restart & ~1u);
        cc_seterror(static_cast<int>(ntk_lasterr(linedev)));
        return t.ret(-1);
    }
    return t.ret(0);
}
}
