// Board and station parameters of shared-stream station boards: board
// parameters with their lengths, ring cadences (user-defined or one of six
// presets), station power, the board's control block, the station status
// and the two operations these boards do not offer.
#include <cerrno>
#include <cstring>

#include "kvnames.h"
#include "lq.h"

using namespace tki;
using namespace tki::lq;

namespace {

// Bytes a board parameter reads back (after its echoed code).
const kvrn::CodeRow kGetLen[] = {{2, 4},  {3, 4},  {4, 4},  {6, 4},  {34, 4}, {35, 4},          {36, 4},
                                 {37, 4}, {38, 4}, {39, 4}, {50, 4}, {51, 4}, {LQG_UDRNGCAD, 7}};

// Value bytes a board parameter sends after its code.
const kvrn::CodeRow kSetLen[] = {{2, 6},  {3, 6},  {4, 6},  {51, 6}, {34, 2}, {35, 2},
                                 {36, 2}, {37, 2}, {38, 2}, {39, 2}, {50, 2}};

// The predefined ring cadences: length in bits and pattern.
struct Cadence {
    // Counted in bits, from the top of pattern: length 5 with 0xD8 is 11011.
    unsigned char len;
    unsigned char pattern;
};
// The order is part of the interface: callers choose by position counted from 1, so preset 1 is
// the first row and moving a row changes what existing callers get.
const Cadence kPresets[] = {{8, 0xF0}, {5, 0xF0}, {6, 0xFC}, {7, 0xF0}, {5, 0xD8}, {8, 0xFF}};

// The data part of a board parameter; 0 when the value is refused.
int setbrd_data(char param, const unsigned char *v, unsigned char *out) {
    // Going through unsigned char keeps codes above 127 positive where char is signed, so they can
    // match the int codes compared below.
    int code = static_cast<unsigned char>(param);
    if (const kvrn::CodeRow *r = kvrn::find_row(kSetLen, code)) {
        out[0] = static_cast<unsigned char>(code);
        std::memcpy(out + 1, v, static_cast<std::size_t>(r->value));
        // The result counts the code byte as well: code 2 has six value bytes and gives 7, code 34
        // has two and gives 3.
        return 1 + static_cast<int>(r->value);
    }
    if (code == LQG_UDRNGCAD) {
        // The caller's value is a length in bits followed by the pattern bytes. A length of 0
        // would leave no pattern and is refused.
        unsigned len = v[0];
        if (len == 0)
            return 0;
        // Rounds bits up to whole bytes: 8 bits take 1 byte, 9 take 2. The largest length, 255,
        // takes 32, which with the three leading bytes exactly fills the 35-byte array of
        // nlq_setbrdparm.
        unsigned n = (len + 7) / 8;
        out[0] = LQG_UDRNGCAD;
        out[1] = 1;
        out[2] = static_cast<unsigned char>(len);
        std::memcpy(out + 3, v + 1, n);
        return static_cast<int>(n) + 3;
    }
    if (code == LQG_PDRNGCAD) {
        unsigned preset = v[0];
        // Presets run from 1 to 6; testing for 0 first also keeps preset - 1 from wrapping round.
        // Preset 5 picks length 5 and pattern 0xD8.
        if (preset < 1 || preset > sizeof kPresets / sizeof kPresets[0])
            return 0;
        out[0] = LQG_UDRNGCAD;
        out[1] = kPresets[preset - 1].len;
        out[2] = kPresets[preset - 1].pattern;
        return 3;
    }
    return 0;
}

// Common part of the two status calls; fn is the name traced for the caller. The reply is stored
// straight into place, which must have room for 4 bytes.
int station_status(int dev, const char *fn, unsigned char *place) {
    Entry tr(dev, fn);
    NTK_DEVSTRUCT *d = board_op(dev);
    if (!d)
        return tr.ret(-1);
    Cmd c{MTT_GETSTA};
    c.b7 = 0xFF;
    c.err = kBoardErr;
    c.place = place;
    c.size = 4;
    return tr.ret(send(dev, d, c));
}

// An operation these boards do not offer: ETK_INVMSG for a known device.
void not_offered(int dev) {
    // ETK_SYSTEM goes in first so that it remains as the last error when the device cannot be
    // claimed.
    ntk_set_lasterr(dev, ETK_SYSTEM);
    if (kq_claimdev(dev) == -1)
        errno = EINVAL;
    else
        ntk_set_lasterr(dev, ETK_INVMSG);
}

// One array shared by all devices, so each status read for nATLQ_NUMCHAN replaces the one before.
unsigned char statinfo[4];  // the last station status read by nATLQ_NUMCHAN

}  // namespace

extern "C" {

int nlq_getbrdparm(int dev, char param, void *valuep) {
    Entry tr(dev, "nlq_getbrdparm");
    tr_args(dev, "param %d", param);
    if (!board_kind(dev))
        return tr.ret(-1);
    // The kind was checked above, before the name is looked at, so a time slot is turned away by
    // board_kind. A DSP sub-device passes that check and is refused here with the same error.
    if (dsp_name(dev)) {
        ntk_set_lasterr(dev, ETK_INVBD);
        return tr.ret(-1);
    }
    NTK_DEVSTRUCT *d = board_op(dev);
    // A null d gives a null b.p, so the one test below covers both an unknown device and a lack of
    // buffers.
    Buf b(d);
    if (!b.p)
        return tr.ret(-1);
    b.p[0] = static_cast<unsigned char>(param);
    Cmd c{MTT_GETBRDPARM};
    put16(c, 1, 1);
    c.datasz = 7;
    // The same buffer carries the request out and takes the reply in, so the code written to its
    // first byte is replaced by the echoed one.
    c.place = b.p;
    c.size = NTK_BUFSZ;
    if (send(dev, d, c, b.p) == -1)
        return tr.ret(-1);
    // The length is looked up after the exchange, so a code without a row still reaches the board
    // before the caller gets ETK_BADVAL.
    const kvrn::CodeRow *r = kvrn::find_row(kGetLen, static_cast<int>(static_cast<unsigned char>(param)));
    if (!r) {
        ntk_set_lasterr(dev, ETK_BADVAL);
        return tr.ret(-1);
    }
    // Skips the echoed code. The caller's area must hold 4 bytes, or 7 for LQG_UDRNGCAD; with a
    // null valuep the call succeeds and copies nothing.
    if (valuep)
        std::memcpy(valuep, b.p + 1, static_cast<std::size_t>(r->value));
    return tr.ret(0);
}

int nlq_setbrdparm(int dev, char param, void *valuep) {
    Entry tr(dev, "nlq_setbrdparm");
    tr_args(dev, "param %d", param);
    NTK_DEVSTRUCT *d = board_op(dev);
    if (!d)
        return tr.ret(-1);
    unsigned char data[3 + 32];
    // The data is built in a local array first, so a null or refused value ends the call before a
    // frame buffer is taken. A null valuep is turned into the same 0 that setbrd_data returns for
    // a refusal.
    int n = valuep ? setbrd_data(param, static_cast<const unsigned char *>(valuep), data) : 0;
    if (n == 0) {
        ntk_set_lasterr(dev, ETK_BADVAL);
        return tr.ret(-1);
    }
    Buf b;
    if (!b.p)
        return tr.ret(-1);
    std::memcpy(b.p, data, static_cast<std::size_t>(n));
    Cmd c{MTT_SETBRDPARM};
    put16(c, 1, 1);
    c.err = kBoardErr;
    c.datasz = n;
    return tr.ret(send(dev, d, c, b.p));
}

int nlq_setstparm(int dev, char param, void *valuep) {
    Entry tr(dev, "nlq_setstparm");
    NTK_DEVSTRUCT *d = slot_op(dev);
    if (!d)
        return tr.ret(-1);
    if (param != LQSP_STPWR || !valuep) {
        ntk_set_lasterr(dev, ETK_BADVAL);
        return tr.ret(-1);
    }
    std::uint32_t v;
    // Copying avoids any need for alignment, but four bytes must be readable at valuep.
    std::memcpy(&v, valuep, sizeof v);
    Cmd c{MTT_SETSTPWR};
    // Just the low byte is sent, as command byte 2: a value of 0x101 goes out as 1.
    c.params[1] = static_cast<unsigned char>(v);
    return tr.ret(send(dev, d, c));
}

int nlq_setcb(int dev, int param, LQ_CDT *cdt, void *valuep) {
    (void)cdt;
    Entry tr(dev, "nlq_setcb");
    NTK_DEVSTRUCT *d = board_op(dev);
    if (!d)
        return tr.ret(-1);
    if (!valuep) {
        ntk_set_lasterr(dev, ETK_BADVAL);
        return tr.ret(-1);
    }
    Buf b;
    if (!b.p)
        return tr.ret(-1);
    // valuep must point to a whole LQ_NCB; nothing here can check that.
    const LQ_NCB &cb = *static_cast<const LQ_NCB *>(valuep);
    b.p[0] = static_cast<unsigned char>(param);
    b.p[1] = cb.volume;
    b.p[2] = cb.tone;
    kvrn::put_u16le(b.p, 3, static_cast<std::uint16_t>(cb.duration));
    // Duration and pulse are each cut to 16 bits, low byte first. With the code, volume and tone
    // they make the 7 bytes given as datasz below.
    kvrn::put_u16le(b.p, 5, static_cast<std::uint16_t>(cb.pulse));
    Cmd c{NTT_SETGLOB};
    put16(c, 1, 1);
    c.b7 = 0xFF;
    c.err = kBoardErr;
    c.datasz = 7;
    return tr.ret(send(dev, d, c, b.p));
}

int nlq_getcb(int dev, int param, LQ_CDT *cdt, void *valuep) {
    (void)param;
    (void)cdt;
    (void)valuep;
    Entry tr(dev, "nlq_getcb");
    not_offered(dev);
    return tr.ret(-1);
}

char *nATLQ_FEMINFO(int dev) {
    Entry tr(dev, "nATLQ_FEMINFO");
    not_offered(dev);
    // The trace records 0 in place of the null pointer that is returned.
    tr.ret(0);
    return nullptr;
}

int nATLQ_NUMCHAN(int dev) {
    if (station_status(dev, "nATLQ_NUMCHAN", statinfo) == -1)
        return -1;
    // The first status byte is unsigned, so the count lies in 0 to 255 and cannot be mistaken for
    // the -1 of a failure.
    return statinfo[0];
}

int nATLQ_STATINFO(int dev, char *statinfop) {
    // Tested before station_status opens its trace entry, so a null pointer leaves just errno
    // behind: no trace and no last error.
    if (!statinfop) {
        errno = EINVAL;
        return -1;
    }
    return station_status(dev, "nATLQ_STATINFO", reinterpret_cast<unsigned char *>(statinfop));
}
}
