// The conferencing calls that build their own station messages on the
// shared stream: board parameters (also sent to the board's companion),
// volume, the digit masks of a conference and the time slots a board
// needs. A second-generation device takes the bound library where it has
// the call.
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "gen.h"
#include "kvbytes.h"
#include "lq.h"
#include "mxrq.h"

using namespace tki;
using namespace tki::lq;
namespace m = tki::mxr;

namespace {

// The data part of a board parameter: its code and 2 ('2') or 6 ('3')
// value bytes; 0 for any other parameter.
int brdparm_data(char param, const void *valuep, unsigned char *out) {
    int n = param == '2' ? 2 : param == '3' ? 6 : 0;
    if (n == 0 || !valuep)
        return 0;
    out[0] = static_cast<unsigned char>(param);
    // For '3' this writes out[0] to out[6], so the caller's buffer must hold 7 bytes; for '2' it
    // writes 3.
    std::memcpy(out + 1, valuep, static_cast<std::size_t>(n));
    return n + 1;
}

int send_brdparm(int dev, const unsigned char *data, int n) {
    NTK_DEVSTRUCT *d = claimed(dev);
    Buf b(d);
    if (!b.p)
        return -1;
    // The parameter bytes go at the start of the buffer. datasz counts just those bytes, while
    // size below gives the full NTK_BUFSZ.
    std::memcpy(b.p, data, static_cast<std::size_t>(n));
    Cmd c{MTT_SETBRDPARM};
    put16(c, 1, 1);
    c.err = kBoardErr;
    c.datasz = n;
    c.place = b.p;
    c.size = NTK_BUFSZ;
    return send(dev, d, c, b.p);
}

int mask_cmd(int dev, NTK_DEVSTRUCT *d, unsigned char sub, int confID, unsigned short mask) {
    Buf b;
    if (!b.p)
        return -1;
    // The mask goes out low byte first, whatever the host's byte order: 0x1234 is stored as 34 12.
    // The conference ID travels in the parameters instead, from offset 4.
    kvrn::put_u16le(b.p, 0, mask);
    Cmd c{sub};
    c.params[2] = 1;
    put16(c, 4, static_cast<unsigned>(confID));
    c.b7 = 0xFF;
    c.datasz = 2;
    c.place = b.p;
    c.size = NTK_BUFSZ;
    return send(dev, d, c, b.p);
}

// The firmware's codes of the two digit-mask messages.
constexpr unsigned char kEnableMask = 159;
constexpr unsigned char kDisableMask = 158;

}  // namespace

extern "C" {

int mxr_setbrdparm(int dev, char param, void *valuep) {
    TkiTlgInit();
    Entry tr(dev, "mxr_setbrdparm");
    if (gen::second(dev))
        return tr.ret(m::call(m::R_SETBRDPARM, dev, param, valuep));
    // A device for which dsp_name answers non-zero is refused before anything is sent.
    if (dsp_name(dev)) {
        ntk_set_lasterr(dev, ETK_INVBD);
        return tr.ret(-1);
    }
    unsigned char data[7];
    int n = brdparm_data(param, valuep, data);
    if (n == 0)
        return tr.ret(-1);
    // The board comes first: if it refuses the parameter, the companion is left untouched.
    if (send_brdparm(dev, data, n) == -1)
        return tr.ret(-1);
    // The board's companion (mxrB1: mxrBd1) takes the same parameter.
    const char *name = ATDV_NAMEP(dev);
    // The board has already taken the parameter here, so a missing name, or a companion that does
    // not open, still counts as success.
    if (!name || name == AT_FAILUREP)
        return tr.ret(0);
    char companion[64];
    // The first four characters of the name are dropped and the rest kept: "mxrB12" gives "12" and
    // so "mxrBd12". A name of four characters or fewer gives plain "mxrBd".
    std::snprintf(companion, sizeof companion, "mxrBd%s", std::strlen(name) > 4 ? name + 4 : "");
    int other = mxr_open(companion, 0);
    if (other == -1)
        return tr.ret(0);
    // The result is kept so that the companion is closed on either outcome. Unlike a failed open,
    // a failed send here fails the whole call.
    int rc = send_brdparm(other, data, n);
    mxr_close(other);
    return tr.ret(rc);
}

int mxr_setvol(int dev, int type, int steps) {
    TkiTlgInit();
    Entry tr(dev, "mxr_setvol");
    if (!is_timeslot(dev)) {
        ntk_set_lasterr(dev, ETK_INVTS);
        return tr.ret(-1);
    }
    NTK_DEVSTRUCT *d = claimed(dev);
    if (!d)
        return tr.ret(-1);
    Cmd c{MTT_STAVOL};
    // Only the low byte travels, so a negative step count goes out in two's complement: -2 becomes
    // 0xFE.
    c.params[0] = static_cast<unsigned char>(steps);
    c.params[1] = static_cast<unsigned char>(type);
    return tr.ret(send(dev, d, c));
}

int mxr_setdigitmsk(int dev, int confID, unsigned short bitmask, int action) {
    TkiTlgInit();
    Entry tr(dev, "mxr_setdigitmsk");
    if (gen::second(dev))
        return tr.ret(m::call(m::R_SETDIGITMSK, dev, confID, bitmask, action));
    if (action != CBA_SETMSK && action != CBA_ADDMSK && action != CBA_SUBMSK) {
        ntk_set_lasterr(dev, ETK_BADGLOB);
        errno = EINVAL;
        return tr.ret(-1);
    }
    NTK_DEVSTRUCT *d = claimed(dev);
    if (!d)
        return tr.ret(-1);
    // Setting is done in two messages: enable all 16 bits, then disable those in bitmask. For
    // 0x0003 the first carries 0xFFFF and the second 0x0003. The order matters, because enabling
    // last would undo the disabling; if the first fails, the second is not sent.
    if (action == CBA_SETMSK) {
        if (mask_cmd(dev, d, kEnableMask, confID, 0xFFFF) == -1)
            return tr.ret(-1);
        return tr.ret(mask_cmd(dev, d, kDisableMask, confID, bitmask));
    }
    // A bit set in the caller's mask stands for a disabled digit, so adding bits sends the disable
    // message and subtracting them sends the enable message.
    return tr.ret(mask_cmd(dev, d, action == CBA_ADDMSK ? kDisableMask : kEnableMask, confID, bitmask));
}

int mxr_getdigitmsk(int dev, int confID, unsigned short *bitmaskp) {
    TkiTlgInit();
    Entry tr(dev, "mxr_getdigitmsk");
    if (gen::second(dev))
        return tr.ret(m::call(m::R_GETDIGITMSK, dev, confID, bitmaskp));
    NTK_DEVSTRUCT *d = claimed(dev);
    if (!d)
        return tr.ret(-1);
    if (!bitmaskp) {
        errno = EINVAL;
        return tr.ret(-1);
    }
    *bitmaskp = 0;
    Cmd c{MTT_GETCNFMM};
    put16(c, 4, static_cast<unsigned>(confID));
    // The caller's own variable is the message's place, so size must stay at its two bytes. It was
    // zeroed above, after the null test.
    c.place = bitmaskp;
    c.size = sizeof *bitmaskp;
    return tr.ret(send(dev, d, c));
}

int mxr_gettsreq(int dev, int type, unsigned short *numtsp) {
    TkiTlgInit();
    Entry tr(dev, "mxr_gettsreq");
    if (!board_kind(dev))
        return tr.ret(-1);
    NTK_DEVSTRUCT *d = claimed(dev);
    if (!d)
        return tr.ret(-1);
    Cmd c{MTT_MXRGETTSREQ};
    c.params[0] = static_cast<unsigned char>(type);
    c.place = numtsp;
    // With a null pointer the size is 0, to match the missing place.
    c.size = numtsp ? sizeof *numtsp : 0;
    return tr.ret(send(dev, d, c));
}
}
