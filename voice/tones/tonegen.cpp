// Tone generation: one tone with a duration or a cadence of up to four
// segments, played under termination conditions, ending with event 138; and
// the definition of a generated tone under a tone id.
#include <cstring>

#include "fwcodes.h"
#include "vc_core.h"

namespace {

constexpr int kToneError = 0x107, kToneDone = 0x118, kCadDone = 0x11D;
constexpr std::size_t kGenSz = sizeof(TN_GEN);

void put_gen(unsigned char *p, const TN_GEN &t) {
    vcx::put_u16le(p, 0, t.tg_dflag);
    vcx::put_u16le(p, 2, t.tg_freq1);
    vcx::put_u16le(p, 4, t.tg_freq2);
    vcx::put_u16le(p, 6, static_cast<uint16_t>(t.tg_ampl1));
    vcx::put_u16le(p, 8, static_cast<uint16_t>(t.tg_ampl2));
    vcx::put_u16le(p, 10, static_cast<uint16_t>(t.tg_dur));
}

// Steps shared by the three calls before the message: a channel, a board
// that generates tones, the driver handle. 0, or -1 with the last error set.
int prepare(vcx::EntryGuard &g, int dev, unsigned *hp, VC_DEVSTRUCT **devpp) {
    if (!is_chan(dev))
        return g.fail(EVC_BADPARM);
    long product = ATVC_PRODUCT(dev);
    if (product == -1 || !(product & CORVELCARD))
        return g.fail(EVC_BADPROD);
    vc_set_lasterr(dev, 0);
    *devpp = vcx::devrec_of(dev, hp);
    if (!*devpp)
        return g.fail(EVC_BADPARM);
    return 0;
}

struct Play {
    unsigned sub;
    int done;  // second reply entry
    uint16_t word165;
    uint8_t byte167;
    uint16_t word168;
    uint8_t byte171;
    unsigned char *data;
    int datasz;
};

// Claims the channel, sends the terminations and the play, and waits unless
// asynchronous. Every failure after the claim gives the channel back.
int play(vcx::EntryGuard &g, int dev, unsigned h, VC_DEVSTRUCT *devp, DV_TPT *tptp, int mode, const Play &p) {
    unsigned short prev = 0;
    if (_vc_state(dev, CS_IDLE, CS_TONEGEN, &prev) < 0)
        return g.fail(EVC_SYSTEM);
    if (prev != CS_IDLE)
        return g.fail(EVC_BUSY);
    // Cleared only once the channel is ours: a transfer error waiting there
    // for a running operation's completion is not lost to a busy refusal.
    if (VC_EXTATTR *attr = vcx::attr_of(devp))
        attr->errorcode = 0;
    auto give_back = [&](int code) {
        vcx::give_back(dev);
        return code ? g.fail(code) : g.fail();
    };
    if (vc_set_term(devp, tptp) == -1)
        return give_back(EVC_SYSTEM);
    if (!vcx::cmdbuf(h, 0)) {
        errno = ENOMEM;
        return give_back(EVC_SYSTEM);
    }
    unsigned char *cmd = vc_getfreecmd(MT_FWCMD, MC_BDMSG, h, 2, 1);
    vc_setreply(cmd, 0, RL_KIND_LONG, kToneError, 1);
    vc_setreply(cmd, 1, RL_KIND_LONG, p.done, 1);
    cmd[KVD_CMD] = vcx::TN_BD_ID;
    vcx::put_u16le(cmd, KVD_CMD + 1, p.word165);
    cmd[KVD_CMD + 3] = p.byte167;
    vcx::put_u16le(cmd, KVD_CMD + 4, p.word168);
    cmd[KVD_CMD + 6] = static_cast<unsigned char>(p.sub);
    cmd[KVD_CMD + 7] = p.byte171;
    EV_EBLK eb{};
    bool async = mode & EV_ASYNC;
    long errevt = vc_error_type(cmd);
    // No time-out: a tone plays until its duration or a termination ends it.
    vcx::op_begin(dev, errevt, VCEV_TONEGEN);
    int r = _vc_send_sync(vcx::stream_fd(), cmd, KV_DRVCMD_SZ, p.data, p.datasz, dev, 0, VCEV_TONEGEN, errevt, -1, &eb,
                          0, async ? EV_ASYNC : 0);
    if (r == -1) {
        if (!async && eb.ev_event == static_cast<unsigned>(errevt))
            return give_back(0);
        return give_back(EVC_SYSTEM);
    }
    if (async)
        return g.ret(0);
    vcx::free_evdata(&eb);
    if (eb.ev_event == static_cast<unsigned>(errevt))
        return give_back(0);
    vc_set_lasterr(dev, 0);
    return g.ret(0);
}

bool freq_ok(unsigned f) { return f >= 200 && f <= 3000; }
bool ampl_ok(short a) { return a >= -40 && a <= 0; }

}  // namespace

extern "C" {

void vc_bldtngen(TN_GEN *tngenp, unsigned short freq1, unsigned short freq2, short ampl1, short ampl2, short duration) {
    if (!tngenp)
        return;
    *tngenp = TN_GEN{static_cast<unsigned short>(freq2 != 0 ? 1 : 0), freq1, freq2, ampl1, ampl2, duration};
}

int _vc_playtn(int dev, TN_GEN *tngenp, DV_TPT *tptp, int mode, unsigned short replytype) {
    vcx::EntryGuard g(dev, "_vc_playtn");
    if (!tngenp)
        return g.fail(EVC_BADPARM);
    unsigned h = 0;
    VC_DEVSTRUCT *devp = nullptr;
    if (prepare(g, dev, &h, &devp) != 0)
        return -1;
    unsigned char data[kGenSz];
    put_gen(data, *tngenp);
    return play(g, dev, h, devp, tptp, mode, {vcx::TN_GENTONE, kToneDone, replytype, 0, 0, 0, data, sizeof data});
}

int vc_playtone(int dev, TN_GEN *tngenp, DV_TPT *tptp, int mode) {
    vcx::EntryGuard g(dev, "vc_playtone");
    if (g.forward(QN5_vc_playtone, tngenp, tptp, mode))
        return g.result();
    return g.ret(_vc_playtn(dev, tngenp, tptp, mode, 0));
}

int vc_playtoneEx(int dev, TN_GENCAD *tngencadp, DV_TPT *tptp, int mode) {
    vcx::EntryGuard g(dev, "vc_playtoneEx");
    if (g.forward(QN5_vc_playtoneEx, tngencadp, tptp, mode))
        return g.result();
    if (!is_chan(dev) || !tngencadp)
        return g.fail(EVC_BADPARM);
    TN_GENCAD cad = *tngencadp;
    if (cad.numsegs < 1 || cad.numsegs > TN_MAXSEGS || cad.cycles == 0)
        return g.fail(EVC_BADPARM);
    long chnum = ATVC_CHNUM(dev);
    if (chnum < 1 || chnum > 4)
        return g.fail(EVC_BADPARM);
    for (int i = 0; i < cad.numsegs; ++i) {
        const TN_GEN &t = cad.tone[i];
        if (t.tg_dur == 0 || t.tg_dur < -1 || !freq_ok(t.tg_freq1) || (t.tg_freq2 != 0 && !freq_ok(t.tg_freq2)) ||
            !ampl_ok(t.tg_ampl1) || !ampl_ok(t.tg_ampl2))
            return g.fail(EVC_BADPARM);
    }
    unsigned h = 0;
    VC_DEVSTRUCT *devp = nullptr;
    if (prepare(g, dev, &h, &devp) != 0)
        return -1;
    // Each segment goes as {on time, freq1, freq2, ampl1, ampl2, off time}.
    unsigned char data[TN_MAXSEGS * kGenSz];
    for (int j = 0; j < TN_MAXSEGS; ++j) {
        TN_GEN t = cad.tone[j];
        if (t.tg_freq1 != 0) {
            t.tg_dflag = static_cast<unsigned short>(t.tg_dur);
            t.tg_dur = cad.offtime[j];
        }
        put_gen(data + j * kGenSz, t);
    }
    return play(
        g, dev, h, devp, tptp, mode,
        {vcx::TN_GENTONECAD, kCadDone, 0, cad.numsegs, cad.cycles, static_cast<uint8_t>(chnum), data, sizeof data});
}

int vc_settone(int dev, int toneid, TN_GEN *tngenp) {
    vcx::EntryGuard g(dev, "vc_settone");
    if (!tngenp)
        return g.fail(EVC_BADPARM);
    unsigned h = 0;
    VC_DEVSTRUCT *devp = nullptr;
    if (prepare(g, dev, &h, &devp) != 0)
        return -1;
    // No claim: errorcode is not touched.
    if (!vcx::cmdbuf(h, 0)) {
        errno = ENOMEM;
        return g.fail(EVC_SYSTEM);
    }
    unsigned char *cmd = vc_getfreecmd(MT_FWCMD, MC_BDMSG, h, 2, 1);
    vc_setreply(cmd, 0, RL_KIND, kToneError, 0);
    vc_setreply(cmd, 1, RL_KIND, kToneDone, 0);
    cmd[KVD_CMD] = vcx::TN_BD_ID;
    vcx::put_u16le(cmd, KVD_CMD + 1, static_cast<uint16_t>(toneid));
    cmd[KVD_CMD + 6] = vcx::TN_GENTONE;
    unsigned char data[kGenSz];
    put_gen(data, *tngenp);
    EV_EBLK eb{};
    long errevt = vc_error_type(cmd);
    if (vcx::await_cmd(dev, cmd, data, sizeof data, VCEV_TONEGEN, errevt, -1, &eb) != 0) {
        if (eb.ev_event == static_cast<unsigned>(errevt))
            return g.fail();
        return g.fail(EVC_SYSTEM);
    }
    vcx::free_evdata(&eb);
    vc_set_lasterr(dev, 0);
    return g.ret(0);
}
}
