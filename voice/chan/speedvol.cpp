// Speed and volume of a playing channel: moving the current position in the
// board's speed or volume table, reading both positions, reading and writing
// a table, and the adjustment conditions that bind digits to adjustments.
// Each call is one board message (0x2002, command 1) per sub-command and
// waits for its completion; nothing is kept in the library.
#include <cerrno>

#include "fwcodes.h"
#include "vc_core.h"
#include "vcxx_chan.h"

namespace {

constexpr int kGroup = 8;  // conditions per message
constexpr int kTables = SV_SPEEDTBL | SV_VOLUMETBL;
constexpr int kTypeBits = 0x30;
constexpr unsigned short kSpeedCond = 0x11, kVolumeCond = 0x12;
constexpr int kRestore = 0x20, kRestoreSize = 3;

// The common checks of the six board calls; the driver handle, or -1.
int prologue(vcx::EntryGuard &g, int ddd) {
    if (!is_chan(ddd)) {
        g.fail(EVC_BADPARM);
        return -1;
    }
    long product = ATVC_PRODUCT(ddd);
    if (product == AT_FAILURE || !(product & CORVELCARD)) {
        g.fail(EVC_BADPROD);
        return -1;
    }
    vc_set_lasterr(ddd, EVC_SYSTEM);
    int h = vcx::claim(ddd);
    if (h == -1)
        g.fail();
    return h;
}

// The start of the six board calls: a second-generation channel goes to
// qn5 with the call's arguments, every other one through prologue(). True
// when that settled the call (its result in the guard); else h is the
// driver handle.
template <class F, class... A> bool settled(vcx::EntryGuard &g, int ddd, int &h, F qn5, A... args) {
    if (g.forward(qn5, args...))
        return true;
    h = prologue(g, ddd);
    return h == -1;
}

// One sub-command sent and awaited. The answer's data, when keep is given,
// stays in *keep for the caller (freed with free_evdata). -1 on a failed
// send or wait and on the error event.
int exchange(int ddd, unsigned h, unsigned sub, unsigned done, unsigned size, unsigned flagbyte, const void *data,
             int datasz, EV_EBLK *keep = nullptr) {
    if (!vcx::cmdbuf(h, 0) || (datasz > 0 && !vcx::udata(h))) {
        errno = ENOMEM;
        return -1;
    }
    unsigned char *cmd = vc_getfreecmd(MT_FWCMD, MC_BDMSG, h, 2, 1);
    vc_setreply(cmd, 0, RL_KIND, vcx::TN_DEVERROR_RPY, 0);
    vc_setreply(cmd, 1, RL_KIND, vcx::bd_reply(vcx::TN_BD_ID, done), 0);
    cmd[KVD_CMD] = vcx::TN_BD_ID;
    vcx::put_u16le(cmd, KVD_CMD + 1, static_cast<uint16_t>(size));
    cmd[KVD_CMD + 3] = static_cast<unsigned char>(flagbyte);
    cmd[KVD_CMD_SUB2] = static_cast<unsigned char>(sub);
    unsigned char *buf = nullptr;
    if (datasz > 0) {
        buf = vcx::udata(h);
        std::memcpy(buf, data, static_cast<std::size_t>(datasz));
    }
    return vcx::await_cmd(ddd, cmd, buf, datasz, done, vc_error_type(cmd), -1, keep);
}

int done(vcx::EntryGuard &g, int ddd, int r) {
    if (r != 0)
        return g.fail();
    vc_set_lasterr(ddd, 0);
    return g.ret(0);
}

// One condition in its board form.
void put_cond(unsigned char *p, const VC_SVCB &c) {
    vcx::put_u16le(p, 0, c.type);
    vcx::put_u16le(p, 2, static_cast<uint16_t>(c.adjsize));
    p[4] = c.digit;
    p[5] = c.digtype;
}

bool digit_ok(char d) { return (d >= '0' && d <= '9') || d == '*' || d == '#'; }

int add_digit(vcx::EntryGuard &g, int ddd, char digit, short adjval, int table, short lo, short hi) {
    if (digit == 0 && adjval == SV_NORMAL)
        return g.ret(vc_adjsv(ddd, table, kRestore, kRestoreSize));
    if (!digit_ok(digit))
        return g.fail(EVC_BADPARM);
    if ((adjval < lo || adjval > hi) && adjval != SV_NORMAL)
        return g.fail(EVC_BADPARM);
    VC_SVCB c{table == SV_SPEEDTBL ? kSpeedCond : kVolumeCond, adjval, static_cast<unsigned char>(digit), 0};
    return g.ret(vc_setsvcond(ddd, 1, &c));
}

}  // namespace

extern "C" {

int vc_adjsv(int ddd, int tbltype, int action, int adjsize) {
    vcx::EntryGuard g(ddd, "vc_adjsv");
    int h = -1;
    if (settled(g, ddd, h, QN5_vc_adjsv, tbltype, action, adjsize))
        return g.result();
    if (!(tbltype & kTables) || (action & kTypeBits) != action)
        return g.fail(EVC_BADPARM);
    int r = exchange(ddd, static_cast<unsigned>(h), vcx::SV_ADJPLAY, vcx::SV_ADJPLAYCMPLT,
                     static_cast<unsigned>(adjsize), static_cast<unsigned>(tbltype | action), nullptr, 0);
    return done(g, ddd, r);
}

int vc_getcursv(int ddd, int *curvolp, int *curspeedp) {
    vcx::EntryGuard g(ddd, "vc_getcursv");
    int h = -1;
    if (settled(g, ddd, h, QN5_vc_getcursv, curvolp, curspeedp))
        return g.result();
    if (!curvolp || !curspeedp)
        return g.fail(EVC_BADPARM);
    EV_EBLK eb{};
    int r = exchange(ddd, static_cast<unsigned>(h), vcx::SV_ADJPLAY, vcx::SV_ADJPLAYCMPLT, 0, 0, nullptr, 0, &eb);
    if (r != 0)
        return g.fail();
    if (eb.ev_len != 4) {
        vcx::free_evdata(&eb);
        return g.fail();
    }
    *curspeedp = static_cast<int16_t>(vcx::get_u16le(eb.ev_data, 0));
    *curvolp = static_cast<int16_t>(vcx::get_u16le(eb.ev_data, 2));
    return done(g, ddd, 0);
}

int vc_setsvcond(int ddd, int numblks, VC_SVCB *adjarrp) {
    vcx::EntryGuard g(ddd, "vc_setsvcond");
    int h = -1;
    if (settled(g, ddd, h, QN5_vc_setsvcond, numblks, adjarrp))
        return g.result();
    int count = static_cast<int16_t>(numblks);
    if (count < 1 || !adjarrp)
        return g.fail(EVC_BADPARM);
    for (int at = 0; at < count; at += kGroup) {
        int n = count - at < kGroup ? count - at : kGroup;
        unsigned char data[kGroup * VC_SVCB_SZ];
        for (int i = 0; i < n; ++i)
            put_cond(data + i * VC_SVCB_SZ, adjarrp[at + i]);
        if (exchange(ddd, static_cast<unsigned>(h), vcx::SV_SETPLADJ, vcx::SV_SETPLADJCMLT, static_cast<unsigned>(n), 1,
                     data, n * VC_SVCB_SZ) != 0)
            return g.fail();
    }
    return done(g, ddd, 0);
}

int vc_clrsvcond(int ddd) {
    vcx::EntryGuard g(ddd, "vc_clrsvcond");
    int h = -1;
    if (settled(g, ddd, h, QN5_vc_clrsvcond))
        return g.result();
    return done(g, ddd,
                exchange(ddd, static_cast<unsigned>(h), vcx::SV_SETPLADJ, vcx::SV_SETPLADJCMLT, 0, 0, nullptr, 0));
}

int vc_setsvmt(int ddd, int tbltype, VC_SVMT *svmtp, int flag) {
    vcx::EntryGuard g(ddd, "vc_setsvmt");
    int h = -1;
    if (settled(g, ddd, h, QN5_vc_setsvmt, tbltype, svmtp, flag))
        return g.result();
    if (!(tbltype & kTables))
        return g.fail(EVC_SPDVOL);
    if ((flag & kTypeBits) != flag)
        return g.fail(EVC_BADPARM);
    unsigned size = (flag & SV_SETDEFAULT) ? 0 : VC_SVMT_SZ;
    int r = exchange(ddd, static_cast<unsigned>(h), vcx::SV_UPDPLTBL, vcx::SV_UPDPLTBLCMLT, size,
                     static_cast<unsigned>(tbltype | flag), svmtp, svmtp ? VC_SVMT_SZ : 0);
    return done(g, ddd, r);
}

int vc_getsvmt(int ddd, int tbltype, VC_SVMT *svmtp) {
    vcx::EntryGuard g(ddd, "vc_getsvmt");
    int h = -1;
    if (settled(g, ddd, h, QN5_vc_getsvmt, tbltype, svmtp))
        return g.result();
    if (!(tbltype & kTables))
        return g.fail(EVC_SPDVOL);
    if (!svmtp)
        return g.fail(EVC_BADPARM);
    EV_EBLK eb{};
    if (exchange(ddd, static_cast<unsigned>(h), vcx::SV_GETPLTBL, vcx::SV_GETPLTBLCMLT, 0,
                 static_cast<unsigned>(tbltype), nullptr, 0, &eb) != 0)
        return g.fail();
    // The table bytes the answer carries, the rest zero.
    const unsigned char *p = eb.ev_len > 8 ? static_cast<const unsigned char *>(eb.ev_datap) : eb.ev_data;
    unsigned n = eb.ev_len < VC_SVMT_SZ ? eb.ev_len : VC_SVMT_SZ;
    unsigned char table[VC_SVMT_SZ] = {};
    std::memcpy(table, p, n);
    std::memcpy(svmtp, table, VC_SVMT_SZ);
    vcx::free_evdata(&eb);
    return done(g, ddd, 0);
}

int vc_addspddig(int ddd, char digit, short adjval) {
    vcx::EntryGuard g(ddd, "vc_addspddig");
    return add_digit(g, ddd, digit, adjval, SV_SPEEDTBL, SV_SUB40PCT, SV_ADD50PCT);
}

int vc_addvoldig(int ddd, char digit, short adjval) {
    vcx::EntryGuard g(ddd, "vc_addvoldig");
    return add_digit(g, ddd, digit, adjval, SV_VOLUMETBL, SV_SUB8DB, SV_ADD8DB);
}
}
