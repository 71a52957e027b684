// Dialling a string on a channel, optionally followed by call-progress
// analysis, and the board form of the analysis parameters (FW_CAP).
#include "fwcodes.h"
#include "vc_core.h"

namespace {

constexpr int kDialReply = 5, kCallpReply = 0x32;
// A string of 199 characters gives a length of 200 and passes; one of 200 characters is refused.
constexpr int kMaxDialLen = 200;  // the string with its NUL
constexpr long kCallpState = 13;  // call analysis after a dial
constexpr int kCallpWord148 = 34;
constexpr int kBoardCallp = 1 << 1;  // board-type bit: call-progress analysis
constexpr int kCallpWordOff = 148;  // u32 of a call-progress dial
constexpr int kCapLenOff = 180;  // u32: the length of the FW_CAP after the string
constexpr int kReplyKindCallp = 0x88;  // the state change to call analysis

// One field of the board form: its offset, its width (1: the low byte) and
// the field of VC_CAP it takes. Gaps between the entries stay zero.
struct CapField {
    int off, size;
    unsigned short VC_CAP::*field;
};

// The board form is packed without alignment: the byte at 0 is followed by a 16-bit value at 1-2.
// That is why it is written field by field and not copied as a structure. A wrong width would
// spill into the next field or lose a high byte. Bytes 35-42, for instance, belong to no entry.
constexpr CapField kFwCap[] = {
    {0, 1, &VC_CAP::ca_nbrdna},        {1, 2, &VC_CAP::ca_stdely},      {3, 2, &VC_CAP::ca_cnosig},
    {5, 2, &VC_CAP::ca_lcdly},         {7, 2, &VC_CAP::ca_lcdly1},      {9, 1, &VC_CAP::ca_hedge},
    {10, 2, &VC_CAP::ca_cnosil},       {12, 1, &VC_CAP::ca_lo1tola},    {13, 1, &VC_CAP::ca_lo1tolb},
    {14, 1, &VC_CAP::ca_lo2tola},      {15, 1, &VC_CAP::ca_lo2tolb},    {16, 1, &VC_CAP::ca_hi1tola},
    {17, 1, &VC_CAP::ca_hi1tolb},      {18, 2, &VC_CAP::ca_lo1bmax},    {20, 2, &VC_CAP::ca_lo2bmax},
    {22, 2, &VC_CAP::ca_hi1bmax},      {24, 1, &VC_CAP::ca_nsbusy},     {25, 2, &VC_CAP::ca_logltch},
    {27, 2, &VC_CAP::ca_higltch},      {29, 2, &VC_CAP::ca_lo1rmax},    {31, 2, &VC_CAP::ca_lo2rmin},
    {33, 1, &VC_CAP::ca_intflg},       {34, 1, &VC_CAP::ca_intfltr},    {43, 2, &VC_CAP::ca_hisiz},
    {45, 2, &VC_CAP::ca_alowmax},      {47, 2, &VC_CAP::ca_blowmax},    {49, 1, &VC_CAP::ca_nbrbeg},
    {50, 2, &VC_CAP::ca_hi1ceil},      {52, 2, &VC_CAP::ca_lo1ceil},    {54, 2, &VC_CAP::ca_lowerfrq},
    {56, 2, &VC_CAP::ca_upperfrq},     {58, 1, &VC_CAP::ca_timefrq},    {59, 1, &VC_CAP::ca_rejctfrq},
    {60, 2, &VC_CAP::ca_maxansr},      {62, 2, &VC_CAP::ca_ansrdgl},    {69, 2, &VC_CAP::ca_mxtimefrq},
    {71, 2, &VC_CAP::ca_lower2frq},    {73, 2, &VC_CAP::ca_upper2frq},  {75, 2, &VC_CAP::ca_time2frq},
    {77, 2, &VC_CAP::ca_mxtime2frq},   {79, 2, &VC_CAP::ca_lower3frq},  {81, 2, &VC_CAP::ca_upper3frq},
    {83, 2, &VC_CAP::ca_time3frq},     {85, 2, &VC_CAP::ca_mxtime3frq}, {87, 2, &VC_CAP::ca_dtn_pres},
    {89, 2, &VC_CAP::ca_dtn_npres},    {91, 2, &VC_CAP::ca_dtn_deboff}, {93, 2, &VC_CAP::ca_pamd_failtime},
    {95, 2, &VC_CAP::ca_pamd_minring}, {99, 2, &VC_CAP::ca_noanswer},   {101, 2, &VC_CAP::ca_maxintering},
};
constexpr int kSpdvalOff = 97, kQtempOff = 98;

// One nonzero field of the three is enough to count as a setting.
bool has_dialtone(const VC_CAP &c) { return c.ca_dtn_pres || c.ca_dtn_npres || c.ca_dtn_deboff; }

// The caller's parameters, or none; without dial-tone fields of their own,
// the three of the tone set.
VC_CAP working_cap(const VC_CAP *capp) {
    // With a null capp every field outside the dial-tone three stays zero.
    VC_CAP c{};
    if (capp)
        c = *capp;
    // The three are replaced as a group. A caller who sets only ca_dtn_pres keeps zero in the
    // other two, and nothing is mixed in from pbxcap.
    if (!has_dialtone(c)) {
        c.ca_dtn_pres = pbxcap.ca_dtn_pres;
        c.ca_dtn_npres = pbxcap.ca_dtn_npres;
        c.ca_dtn_deboff = pbxcap.ca_dtn_deboff;
    }
    return c;
}

}  // namespace

namespace vcx {

// The destination must have room for FW_CAP_SZ bytes, because the whole block is cleared before
// any field is stored.
void camove(const VC_CAP *capp, unsigned char *fwcapp) {
    std::memset(fwcapp, 0, FW_CAP_SZ);
    for (const CapField &f : kFwCap) {
        unsigned short v = capp->*f.field;
        // A one-byte field keeps the low byte only: 0x0123 is stored as 0x23.
        if (f.size == 1)
            put_u8(fwcapp, f.off, static_cast<uint8_t>(v));
        else
            put_u16le(fwcapp, f.off, v);
    }
    // These two are stored by name, into bytes 97 and 98, which the table leaves free between its
    // entries at 95 and 99.
    put_u8(fwcapp, kSpdvalOff, capp->ca_pamd_spdval);
    put_u8(fwcapp, kQtempOff, capp->ca_pamd_qtemp);
}

}  // namespace vcx

extern "C" {

// Claims the channel, builds one dial command and sends it, with or without call-progress
// analysis. Until the claim succeeds, errors leave through g.fail; after it they must go through
// give_back, or the channel would stay busy. Returns 0 for a plain dial or an asynchronous start,
// and the termination type for a synchronous dial with analysis.
int vc_dialtpt(int dev, char *dialstrp, DV_TPT *tptp, VC_CAP *capp, unsigned short mode) {
    vcx::EntryGuard g(dev, "vc_dialtpt");
    if (!is_chan(dev) || !dialstrp)
        return g.fail(EVC_BADPARM);
    vc_set_lasterr(dev, 0);
    unsigned h = 0;
    VC_DEVSTRUCT *devp = vcx::devrec_of(dev, &h);
    VC_EXTATTR *attr = devp ? vcx::attr_of(devp) : nullptr;
    if (!attr)
        return g.fail(EVC_SYSTEM);
    int len = static_cast<int>(std::strlen(dialstrp)) + 1;
    if (len > kMaxDialLen) {
        errno = EINVAL;
        return g.fail(EVC_BADPARM);
    }
    bool callp = mode & VC_CALLP;
    bool async = mode & EV_ASYNC;
    // A nonzero mode must hold at least one of the two known bits.
    if (mode != 0 && !callp && !async) {
        errno = EINVAL;
        return g.fail();
    }
    unsigned short prev = 0;
    if (_vc_state(dev, CS_IDLE, CS_DIAL, &prev) < 0)
        return g.fail();
    // prev holds the state found by the claim. If it was not idle, another operation owns the
    // channel, so this exit must not give it back.
    if (prev != CS_IDLE)
        return g.fail(EVC_BUSY);
    int pair = -1;
    // The exit for failures after the claim. It also drops the event pair if one was registered;
    // code 0 fails without supplying an error code of its own.
    auto give_back = [&](int code) {
        vcx::give_back(dev);
        if (pair != -1)
            _kq_delatomicmatchpair(pair);
        return code ? g.fail(code) : g.fail();
    };
    if (tptp && vc_set_term(devp, tptp) == -1)
        return give_back(EVC_BADTPT);
    if (!vcx::cmdbuf(h, 0)) {
        errno = ENOMEM;
        return give_back(EVC_SYSTEM);
    }
    unsigned char *cmd = vc_getfreecmd(MT_FWCMD, MC_CHCMD, h, 1, 0);
    vcx::put_u16le(cmd, KVD_WORD10, 2);
    vc_setreply(cmd, 0, RL_KIND_LONG, kDialReply, 1);
    cmd[KVD_CMD] = vcx::CMD_DIAL;
    long errevt = vc_error_type(cmd);
    unsigned char *data = reinterpret_cast<unsigned char *>(dialstrp);
    EV_EBLK eb{};
    if (!callp) {
        vcx::op_begin(dev, errevt, VCEV_DIAL);
        int r = _vc_send_sync(vcx::stream_fd(), cmd, KV_DRVCMD_SZ, data, len, dev, 0, VCEV_DIAL, errevt, -1, &eb, 0,
                              async ? EV_ASYNC : 0);
        // When the command's own error event ended a synchronous dial, no code is supplied here.
        // Any other failure, and any failed asynchronous start, reports EVC_SYSTEM.
        if (r == -1)
            return give_back(async || eb.ev_event != static_cast<unsigned>(errevt) ? EVC_SYSTEM : 0);
        if (async)
            return g.ret(0);
        // Released before the event is tested, so both outcomes free the data; only the event code
        // is read afterwards.
        vcx::free_evdata(&eb);
        if (eb.ev_event == static_cast<unsigned>(errevt))
            return give_back(0);
        vc_set_lasterr(dev, 0);
        return g.ret(0);
    }
    long bdtype = ATVC_BDTYPE(dev);
    // -1 is tested separately because all its bits are set, so it would pass the bit test. The
    // channel is already claimed, hence give_back.
    if (bdtype == -1 || !(bdtype & kBoardCallp))
        return give_back(EVC_BADPARM);
    // With neither caller parameters nor dial-tone fields in pbxcap, the string goes out alone,
    // straight from the caller's storage.
    if (capp || has_dialtone(pbxcap)) {
        unsigned char *buf = vc_getfreebuf(h);
        if (!buf) {
            errno = ENOMEM;
            return give_back(EVC_SYSTEM);
        }
        std::memset(buf, 0, _vc_max_udata_sz);
        std::memcpy(buf, dialstrp, static_cast<std::size_t>(len));
        VC_CAP c = working_cap(capp);
        // The parameters follow the string's NUL directly. For "123" len is 4, so they start at
        // byte 4 and the data sent is 4 + FW_CAP_SZ bytes long. The command carries the size of
        // the parameters separately.
        vcx::camove(&c, buf + len);
        len += vcx::FW_CAP_SZ;
        vcx::put_u32le(cmd, kCapLenOff, vcx::FW_CAP_SZ);
        data = buf;
    }
    // Two replies are expected: slot 0 answers the dial and moves the channel on to call analysis,
    // slot 1 brings the result of the analysis.
    vcx::put_u16le(cmd, KVD_NREPLIES, 2);
    vcx::put_u32le(cmd, kCallpWordOff, kCallpWord148);
    vc_setreply(cmd, 0, kReplyKindCallp, kDialReply, kCallpState);
    vc_setreply(cmd, 1, RL_KIND_LONG, kCallpReply, 1);
    vcx::put_u16le(cmd, KVD_CMD + 1, 1);
    // Registered before the send, so a fast completion or error event already finds its pair. An
    // asynchronous start has no waiter here, and pair stays -1.
    if (!async)
        pair = _kq_addatomicmatchpair(dev, VCEV_CALLP, errevt);
    vcx::op_begin(dev, errevt, VCEV_CALLP);
    if (vc_send2drvr(vcx::stream_fd(), cmd, KV_DRVCMD_SZ, data, len) == -1)
        return give_back(0);
    if (async)
        return g.ret(0);
    long w = _vc_sync(dev, 0, VCEV_CALLP, errevt, -1, &eb);
    if (w < 0)
        return give_back(0);
    vcx::free_evdata(&eb);
    if (eb.ev_event == static_cast<unsigned>(errevt))
        return give_back(0);
    vc_set_lasterr(dev, 0);
    // Success does not pass through give_back, so the pair has to be removed here as well.
    if (pair != -1)
        _kq_delatomicmatchpair(pair);
    // The outcome is taken from the channel's attribute record, not from the event, so it is read
    // only after the completion has arrived.
    return g.ret(attr->car.cr_termtype);
}

int vc_dial(int dev, char *dialstrp, VC_CAP *capp, unsigned short mode) {
    vcx::EntryGuard g(dev, "vc_dial");
    if (g.forward(QN5_vc_dial, dialstrp, capp, mode))
        return g.result();
    // The null table makes vc_dialtpt skip vc_set_term, so no terminations are set for this dial.
    return g.ret(vc_dialtpt(dev, dialstrp, nullptr, capp, mode));
}
}
