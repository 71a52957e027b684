// Board operations of a shared-stream trunk board: board parameters, the
// communication, data and diagnostic tests, the start of a download, the
// alarm-handling mode and transmitted alarms.
#include <cerrno>
#include <cstring>

#include "family.h"
#include "span.h"

namespace {

using namespace tki;

enum BoardSub : unsigned char {
    NTT_RETBDMD = 26,
    NTT_SETID7F = 31,
    NTT_SETIDFF = 32,
    NTT_SETGLOB = 48,
    NTT_RETGLOB = 49,
    NTT_SETBDMD = 50,
    NTT_SETCLK = 57,
    NTT_SETALRM = 58,
};

// The board record for a board operation, with the last error preset; null
// (last error ETK_INVBD, or errno EINVAL) on failure.
NTK_DEVSTRUCT *board_op(int dev, int preset = ETK_SYSTEM) {
    if (is_timeslot(dev)) {
        ntk_set_lasterr(dev, ETK_INVBD);
        return nullptr;
    }
    NTK_DEVSTRUCT *d = begin_op(dev);
    if (d && preset != ETK_SYSTEM)
        ntk_set_lasterr(dev, preset);
    return d;
}

// The board record for a call with a value to check (a test's timeout, an
// alarm mode): a time-slot device is refused (ETK_INVBD) before a bad value
// (ETK_BADVAL, errno EINVAL); null on failure.
NTK_DEVSTRUCT *checked_board(int dev, bool bad_value) {
    if (is_timeslot(dev)) {
        ntk_set_lasterr(dev, ETK_INVBD);
        return nullptr;
    }
    if (bad_value) {
        ntk_set_lasterr(dev, ETK_BADVAL);
        errno = EINVAL;
        return nullptr;
    }
    return board_op(dev);
}

// The board record for a board parameter call, with the last error preset
// to ETK_BADGLOB; null on failure: a time-slot device leaves ETK_INVBD, a
// failed look-up ETK_SYSTEM, a null value errno EINVAL.
NTK_DEVSTRUCT *parm_board(int dev, const void *valuep) {
    NTK_DEVSTRUCT *d = board_op(dev, ETK_BADGLOB);
    if (!d) {
        ntk_set_lasterr(dev, is_timeslot(dev) ? ETK_INVBD : ETK_SYSTEM);
        return nullptr;
    }
    if (!valuep) {
        errno = EINVAL;
        return nullptr;
    }
    return d;
}

SubCmd board_sub(unsigned char sub, std::uint16_t word = 0) {
    SubCmd c{sub, Level::Board, word};
    return c;
}

// A board sub-command with byte 165 and, optionally, bytes 166-167.
int board_params(int dev, NTK_DEVSTRUCT *d, unsigned char sub, const unsigned char (&p)[5], void *place = nullptr,
                 std::size_t size = 0) {
    SubCmd c = board_sub(sub);
    c.params = p;
    c.place = place;
    c.size = size;
    return run(dev, d, c);
}

// A test: synchronous for tmo seconds, asynchronous for 0; the completion
// must carry one data byte when one_byte.
int test(int dev, NTK_DEVSTRUCT *d, SubCmd c, int tmo, bool one_byte, unsigned char *result) {
    c.async = tmo == 0;
    c.timeout = tmo;
    if (!c.async && result) {
        c.place = result;
        c.size = 1;
    }
    EV_EBLK eb{};
    int rc = run(dev, d, c, &eb);
    if (rc == 0 && !c.async && one_byte && eb.ev_len != 1)
        rc = -1;
    kvrn::drvmsg::free_evdata(&eb);
    return rc;
}

}  // namespace

extern "C" {

int ntk_getparm(int devh, unsigned long param, void *valuep) {
    Entry tr(devh, "ntk_getparm");
    if (const BasicRateOps *b = basic_rate(devh))
        return tr.ret(b->getparm(devh, param, valuep));
    NTK_DEVSTRUCT *d = parm_board(devh, valuep);
    if (!d)
        return tr.ret(-1);
    std::uint32_t v = 0;
    int rc;
    if (param == TKG_SETCLK) {
        // Only the two clock bits change: the rest of the value stays 0.
        SubCmd c = board_sub(NTT_RETBDST);
        c.place = &v;
        c.size = 4;
        rc = run(devh, d, c);
    } else if (param == TKG_SETBDMD) {
        SubCmd c = board_sub(NTT_RETBDMD);
        c.place = &v;
        c.size = 1;
        rc = run(devh, d, c);
    } else if (param == TKG_IDLTYP) {
        Msg m;
        if (!parminfo(m, d->dv_handle, TKIP_IDLETYPE, 0, 0, 0))
            return tr.ret(-1);
        m.cmd[KVD_CMD] = 2;
        m.cmd[KVD_CMD + 7] = 255;
        rc = query(devh, d, m, 8, 0x20A3, &v, 1);
    } else {
        unsigned char p[5] = {static_cast<unsigned char>(param)};
        rc = board_params(devh, d, NTT_RETGLOB, p, &v, 2);
    }
    std::memcpy(valuep, &v, sizeof v);
    return tr.ret(rc);
}

int ntk_setparm(int devh, unsigned long param, void *valuep) {
    Entry tr(devh, "ntk_setparm");
    if (const BasicRateOps *b = basic_rate(devh))
        return tr.ret(b->setparm(devh, param, valuep));
    NTK_DEVSTRUCT *d = parm_board(devh, valuep);
    if (!d)
        return tr.ret(-1);
    std::uint32_t v;
    std::memcpy(&v, valuep, sizeof v);
    unsigned char low = static_cast<unsigned char>(v);
    unsigned char p[5] = {low};
    if (param == TKG_SETCLK)
        return tr.ret(board_params(devh, d, NTT_SETCLK, p));
    if (param == TKG_SETBDMD)
        return tr.ret(board_params(devh, d, NTT_SETBDMD, p));
    if (param == TKG_IDLTYP) {
        if (v > 1) {
            ntk_set_lasterr(devh, ETK_BADVAL);
            return tr.ret(-1);
        }
        SubCmd c = board_sub(v == 0 ? NTT_SETID7F : NTT_SETIDFF);
        int rc = run(devh, d, c);
        int rc2 = confirm(devh, d, TKIP_IDLETYPE, 1, 0, low, 0x20A2);
        return tr.ret(rc == 0 && rc2 == 0 ? 0 : -1);
    }
    unsigned char g[5] = {static_cast<unsigned char>(param), static_cast<unsigned char>(v >> 8), low};
    return tr.ret(board_params(devh, d, NTT_SETGLOB, g));
}

int ntk_tstcom(int devh, int tmo) {
    Entry tr(devh, "ntk_tstcom");
    if (const BasicRateOps *b = basic_rate(devh))
        return tr.ret(b->tstcom(devh, tmo));
    NTK_DEVSTRUCT *d = checked_board(devh, tmo < 0);
    if (!d)
        return tr.ret(-1);
    SubCmd c = board_sub(NTT_COMRSP);
    c.evt = 0x204A;
    return tr.ret(test(devh, d, c, tmo, false, nullptr));
}

int ntk_rundiag(int devh, int tmo, char *diagbufp) {
    Entry tr(devh, "ntk_rundiag");
    NTK_DEVSTRUCT *d = checked_board(devh, tmo < 0);
    if (!d)
        return tr.ret(-1);
    SubCmd c = board_sub(NTT_RETDIAG);
    c.evt = 0x204E;
    return tr.ret(test(devh, d, c, tmo, true, reinterpret_cast<unsigned char *>(diagbufp)));
}

int ntk_tstdat(int devh, int tmo) {
    Entry tr(devh, "ntk_tstdat");
    if (const BasicRateOps *b = basic_rate(devh))
        return tr.ret(b->tstdat(devh, tmo));
    NTK_DEVSTRUCT *d = checked_board(devh, tmo < 0);
    if (!d)
        return tr.ret(-1);
    const unsigned char pattern[8] = {0x01, 0x02, 0x04, 0x08, 0x10, 0x20, 0x40, 0x80};
    SubCmd c = board_sub(NTT_DATRSP);
    c.params = pattern;
    c.data = pattern + 5;
    c.datasz = 3;
    c.evt = 0x204B;
    unsigned char result = 0;
    int rc = test(devh, d, c, tmo, true, &result);
    if (rc == 0 && tmo > 0 && result == 255) {
        ntk_set_lasterr(devh, ETK_MSGCNT);
        rc = -1;
    }
    return tr.ret(rc);
}

int ntk_strtdn(int devh) {
    Entry tr(devh, "ntk_strtdn");
    NTK_DEVSTRUCT *d = board_op(devh);
    if (!d)
        return tr.ret(-1);
    SubCmd c = board_sub(NTT_STRTDN);
    return tr.ret(run(devh, d, c));
}

int ntk_setalrm(int devh, unsigned int mode) {
    Entry tr(devh, "ntk_setalrm");
    NTK_DEVSTRUCT *d = checked_board(devh, mode >= 3);
    if (!d)
        return tr.ret(-1);
    unsigned char p[5] = {static_cast<unsigned char>(mode)};
    return tr.ret(board_params(devh, d, NTT_SETALRM, p));
}

int ntk_xmitalrm(int devh, unsigned char alrmtype, unsigned int state) {
    Entry tr(devh, "ntk_xmitalrm");
    NTK_DEVSTRUCT *d = board_op(devh);
    if (!d)
        return tr.ret(-1);
    // {start, stop} of each alarm type.
    static const unsigned char kAlarms[4][2] = {{60, 61}, {62, 63}, {71, 72}, {69, 70}};
    if (alrmtype > 3 || state > 1) {
        errno = EINVAL;
        return tr.ret(-1);
    }
    SubCmd c = board_sub(kAlarms[alrmtype][state ? 0 : 1]);
    return tr.ret(run(devh, d, c));
}
}
