// Template downloads, tone-event switching and the board's qualification
// templates: one board message each (command 1), awaited with its
// sub-command as the event.
#include <cstring>

#include "fwcodes.h"
#include "vc_core.h"

namespace {

// Turns each public call into a ToneMsg that run checks, sends and awaits. The channel calls first
// offer themselves to g.forward, and when it answers true they end with g.result() and send
// nothing from here. Payloads are copied into local buffers, which stay valid because run returns
// only after the wait. vc_addtone is the one composite call: it goes through vc_creatone and
// vc_enbtone.
constexpr int kToneError = 0x107;
constexpr std::size_t kQualSz = sizeof(TN_QLT);

enum class Kind { Channel, Board };

// The variable parts of a message. word165 goes into the command at KVD_CMD + 1, low byte first,
// byte167 at KVD_CMD + 3 and sub at KVD_CMD + 6; data may be null with datasz 0 when the header
// says it all.
struct ToneMsg {
    unsigned sub;
    uint16_t word165;
    uint8_t byte167;
    unsigned char *data;
    int datasz;
};

// The checks of every template call, then the message and its answer.
// dest (with its size) is where a reading call's answer goes.
int run(vcx::EntryGuard &g, int dev, Kind kind, const ToneMsg &t, void *dest = nullptr, std::size_t destsz = 0) {
    // Comparing two truth values refuses both mismatches at once: a board handle on a channel call
    // and a channel handle on a board call.
    if ((is_chan(dev) != 0) != (kind == Kind::Channel))
        return g.fail(EVC_BADPARM);
    long product = ATVC_PRODUCT(dev);
    if (product == -1 || !(product & CORVELCARD))
        return g.fail(EVC_BADPROD);
    // Set ahead of the steps below because their g.fail() passes no code of its own; only the
    // successful end puts 0 in its place.
    vc_set_lasterr(dev, EVC_SYSTEM);
    unsigned h = 0;
    VC_DEVSTRUCT *devp = vcx::devrec_of(dev, &h);
    if (!devp)
        return g.fail();
    if (!vcx::cmdbuf(h, 0)) {
        errno = ENOMEM;
        return g.fail();
    }
    unsigned char *cmd = vc_getfreecmd(MT_FWCMD, MC_BDMSG, h, 2, 1);
    vc_setreply(cmd, 0, RL_KIND, kToneError, 0);
    // The answer is expected under 0x100 plus the sub-command, while entry 0 catches the board's
    // error message. Both entries must be in place before the command is sent.
    vc_setreply(cmd, 1, RL_KIND, static_cast<int>(0x100 + t.sub), 0);
    cmd[KVD_CMD] = vcx::TN_BD_ID;
    vcx::put_u16le(cmd, KVD_CMD + 1, t.word165);
    cmd[KVD_CMD + 3] = t.byte167;
    cmd[KVD_CMD + 6] = static_cast<unsigned char>(t.sub);
    if (vcx::await_into(dev, devp, dest, static_cast<unsigned>(destsz), cmd, t.data, t.datasz, t.sub,
                        vc_error_type(cmd)) != 0)
        return g.fail();
    vc_set_lasterr(dev, 0);
    return g.ret(0);
}

int tone_events(vcx::EntryGuard &g, int dev, int toneid, int evtmask, uint8_t on_flag, uint8_t off_flag) {
    // Refuses any bit besides the two tone events. A mask of 0 passes and sends flags of 0.
    if ((evtmask & (DM_TONEON | DM_TONEOFF)) != evtmask)
        return g.fail(EVC_BADPARM);
    // Each event has its own flag, and the caller's pair decides between enabling and disabling.
    // With both events asked for, vc_enbtone sends 0x11 | 0x44 = 0x55 and vc_distone 0x22 | 0x88 =
    // 0xAA.
    uint8_t flags =
        static_cast<uint8_t>(((evtmask & DM_TONEON) ? on_flag : 0) | ((evtmask & DM_TONEOFF) ? off_flag : 0));
    return run(g, dev, Kind::Channel, {vcx::TN_SETMSG, static_cast<uint16_t>(toneid), flags, nullptr, 0});
}

// The size of an extended qualification template: bounded by the record.
uint8_t qual_size(unsigned size) { return static_cast<uint8_t>(size < kQualSz ? size : kQualSz); }

}  // namespace

extern "C" {

int vc_creatone(int dev, TN_TMPLT *tntp) {
    vcx::EntryGuard g(dev, "vc_creatone");
    if (g.forward(QN5_vc_creatone, tntp))
        return g.result();
    if (!tntp)
        return g.fail(EVC_BADPARM);
    unsigned char data[sizeof(TN_TMPLT)];
    std::memcpy(data, tntp, sizeof data);
    return run(g, dev, Kind::Channel, {vcx::TN_CREATE, 0, 0, data, sizeof data});
}

int vc_addtone(int dev, char digit, int digtype) {
    vcx::EntryGuard g(dev, "vc_addtone");
    if (g.forward(QN5_vc_addtone, digit, digtype))
        return g.result();
    // current is not local to this call: its other fields, tn_id among them, must already describe
    // the tone, and the digit written here stays in it afterwards.
    current.tn_ascii = static_cast<unsigned char>(digit);
    current.tn_digtype = static_cast<unsigned char>(digtype);
    // The tone is downloaded before its events are enabled, and a failed download skips the
    // enabling. If only the enabling fails, the downloaded tone is not deleted again.
    if (vc_creatone(dev, &current) != 0)
        return g.fail();
    return g.ret(vc_enbtone(dev, current.tn_id, DM_TONEON | DM_TONEOFF));
}

int vc_deltones(int dev) {
    vcx::EntryGuard g(dev, "vc_deltones");
    if (g.forward(QN5_vc_deltones))
        return g.result();
    // No tone id is sent: the request names only the channel.
    return run(g, dev, Kind::Channel, {vcx::TN_DELETE, 0, 0, nullptr, 0});
}

int vc_enbtone(int dev, int toneid, int evtmask) {
    vcx::EntryGuard g(dev, "vc_enbtone");
    if (g.forward(QN5_vc_enbtone, toneid, evtmask))
        return g.result();
    return tone_events(g, dev, toneid, evtmask, 0x11, 0x44);
}

int vc_distone(int dev, int toneid, int evtmask) {
    vcx::EntryGuard g(dev, "vc_distone");
    if (g.forward(QN5_vc_distone, toneid, evtmask))
        return g.result();
    return tone_events(g, dev, toneid, evtmask, 0x22, 0x88);
}

int vc_getqualtmplate(int dev, unsigned int qualid, TN_QLT *qltp) {
    vcx::EntryGuard g(dev, "vc_getqualtmplate");
    if (!qltp)
        return g.fail(EVC_BADPARM);
    return run(g, dev, Kind::Board, {vcx::TN_GETQUAL, static_cast<uint16_t>(qualid), 0, nullptr, 0}, qltp, kQualSz);
}

int vc_getextqualtmplate(int dev, unsigned int qualid, unsigned int size, TN_QLT *qltp) {
    vcx::EntryGuard g(dev, "vc_getextqualtmplate");
    if (!qltp)
        return g.fail(EVC_BADPARM);
    // size travels in the header alone. The room given for the answer is the full record, so qltp
    // must point to a whole TN_QLT even when a smaller size is asked for.
    return run(g, dev, Kind::Board,
               {vcx::TN_GETQUAL, static_cast<uint16_t>(qualid), static_cast<uint8_t>(size), nullptr, 0}, qltp, kQualSz);
}

int vc_setqualtmplate(int dev, unsigned int qualid, TN_QLT *qltp) {
    vcx::EntryGuard g(dev, "vc_setqualtmplate");
    if (!qltp)
        return g.fail(EVC_BADPARM);
    unsigned char data[kQualSz];
    std::memcpy(data, qltp, sizeof data);
    return run(g, dev, Kind::Board, {vcx::TN_UPDQUAL, static_cast<uint16_t>(qualid), 0, data, sizeof data});
}

int vc_setextqualtmplate(int dev, unsigned int qualid, unsigned int size, TN_QLT *qltp) {
    vcx::EntryGuard g(dev, "vc_setextqualtmplate");
    if (!qltp)
        return g.fail(EVC_BADPARM);
    unsigned char data[kQualSz];
    // n limits both the copy and the length sent, so qltp is read for n bytes only and the
    // unfilled rest of data is not sent.
    uint8_t n = qual_size(size);
    std::memcpy(data, qltp, n);
    return run(g, dev, Kind::Board,
               {vcx::TN_UPDQUAL, static_cast<uint16_t>(qualid), static_cast<uint8_t>(size), data, n});
}
}
