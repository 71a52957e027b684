// The pattern of every ISDN line request: the device checks in the order the
// request names, the ISDN header and the expected replies of a command block,
// the send-and-wait on the shared stream, and the judging of its completion.
#include <cerrno>

#include "isdn.h"
#include "kql.h"

namespace isdn {

// The word field is shared: depending on the request it holds a call id, a parameter number, a
// state, a mask, or the sapi and ces of a frame.
void put_hdr(unsigned char *cmd, unsigned ifc, std::uint16_t word, int len, unsigned sub, unsigned ts) {
    unsigned char *h = cmd + kCmdHdr;
    h[kHdrCmd] = ISDN_CMD;
    h[kHdrIfc] = static_cast<unsigned char>(ifc & 31);  // bearer type 0
    kvrn::put_u16le(h, kHdrCallid, word);
    kvrn::put_u16le(h, kHdrLen, static_cast<std::uint16_t>(len));
    h[kHdrSub] = static_cast<unsigned char>(sub);
    h[kHdrTs] = static_cast<unsigned char>(ts);
}

void put_entry(unsigned char *cmd, int i, std::uint16_t ident, std::uint16_t kind) {
    // Entry i takes four 16-bit fields at its own offset, with the second and fourth zero, so
    // entries can be written in any order.
    std::size_t off = KVD_REPLIES + static_cast<std::size_t>(i) * KVD_REPLY_SZ;
    kvrn::put_u16le(cmd, off, kind);
    kvrn::put_u16le(cmd, off + 2, 0);
    kvrn::put_u16le(cmd, off + 4, ident);
    kvrn::put_u16le(cmd, off + 6, 0);
}

const unsigned char *evdata(const EV_EBLK &eb) {
    // The length decides where the data lies: up to the size of ev_data it is in the block itself,
    // beyond that behind ev_datap. That pointer can be null, which evcause tests for.
    if (eb.ev_len <= sizeof eb.ev_data)
        return eb.ev_data;
    return static_cast<const unsigned char *>(eb.ev_datap);
}

std::uint32_t evcause(const EV_EBLK &eb) {
    const unsigned char *d = evdata(eb);
    // All four bytes of the cause must lie inside the data; a shorter event counts as having no
    // cause.
    if (eb.ev_len < EC_ERROR_CAUSE + 4 || !d)
        return 0;
    return kvrn::get_u32le(d, EC_ERROR_CAUSE);
}

// The first failing check ends the loop, so the order decides which error is recorded when several
// would fail. The result is the error code, and the callers here turn it into -1.
int checks(Traced &t, std::initializer_list<Check> order) {
    int dev = t.dev();
    for (Check c : order) {
        switch (c) {
        case Check::Ifc:
            if (ifc_of(dev) == 0xFFFF) {
                t.fail(kBadIfc, "ifc_id == -1");
                return kBadIfc;
            }
            break;
        case Check::Slot:
            if (!is_timeslot(dev)) {
                t.fail(kBadTs, "is_timeslot == FALSE");
                return kBadTs;
            }
            break;
        case Check::Board:
            if (is_timeslot(dev)) {
                t.fail(kBadTs, "is_timeslot == TRUE");
                return kBadTs;
            }
            break;
        case Check::Handle:
        case Check::HandleNoErrno:
            if (kq_claimdev(dev) == -1) {
                // The two handle checks differ in this alone: HandleNoErrno leaves errno as it
                // was.
                if (c == Check::Handle)
                    errno = EINVAL;
                t.fail(kSystem, "hand == -1");
                return kSystem;
            }
            break;
        case Check::TimeSlot:
            if (ts_of(dev) == IS_INVTS) {
                t.fail(kBadTs, "tslot == IS_INVTS");
                return kBadTs;
            }
            break;
        }
    }
    return 0;
}

namespace {

// Mode 1 marks the slot with bit 7 (5 becomes 0x85), mode 2 sends 0 and mode 3 the bare slot; 1
// and 3 turn a missing slot into 0. Mode 0 takes the default case, which has no such mapping, so
// run refuses a missing slot beforehand.
unsigned ts_byte(int dev, int mode) {
    unsigned ts = ts_of(dev);
    switch (mode) {
    case 1: return ts == IS_INVTS ? 0 : (ts | 0x80) & 0xFF;
    case 2: return 0;
    case 3: return ts == IS_INVTS ? 0 : ts;
    default: return ts;
    }
}

}  // namespace

int run(Traced &t, const Request &r) {
    int dev = t.dev();
    if (r.ts_mode == 0 && ts_of(dev) == IS_INVTS)
        return t.fail(kBadTs, "tslot == IS_INVTS");
    int h = kq_claimdev(dev);
    if (h == -1) {
        errno = EINVAL;
        return t.fail(kSystem, "hand == -1");
    }
    if (r.dest) {
        std::memset(r.dest, 0, r.destsz);
    }
    // The guard lasts until run returns, on the failure paths too. An asynchronous run returns
    // before the completion, so the requests here that have a dest leave the mode alone.
    tki::DestGuard dest(r.dest ? tki::devrec(dev) : nullptr, r.dest, r.destsz);
    int nreplies = r.no_replies ? 0 : static_cast<int>(r.replies.size());
    int count = r.reply_count < 0 ? nreplies : r.reply_count;
    tki::Msg m;
    m.cmd = ntk_getfreecmd(MT_FWCMD, KQ_DEVSEND, static_cast<unsigned short>(h), static_cast<unsigned short>(count), 1);
    // A request without data gets no buffer, and the test below counts a null m.buf as a failure
    // just when there is data to carry.
    if (r.datalen > 0)
        m.buf = ntk_getfreebuf();
    if (!m.cmd || (r.datalen > 0 && !m.buf)) {
        errno = ENOMEM;
        return t.fail(kNoMem, "no memory for the command");
    }
    put_hdr(m.cmd, ifc_of(dev), r.word, r.datalen, r.sub, ts_byte(dev, r.ts_mode));
    for (int i = 0; i < nreplies; ++i)
        put_entry(m.cmd, i, r.replies.begin()[i]);
    if (r.datalen > 0)
        std::memcpy(m.buf, r.data, static_cast<std::size_t>(r.datalen));
    if (_ntk_send_sync(ntk_gblctl.ntk_fd, m.cmd, NTK_CMDSZ, m.buf, r.datalen, dev, 1,
                       static_cast<unsigned short>(r.waitevt), static_cast<unsigned short>(r.errevt), -1, &m.eb, 0,
                       static_cast<int>(r.mode)) == -1) {
        cc_seterror(static_cast<int>(ntk_lasterr(dev)));
        trace_error(dev, 0, t.fn(), "_ntk_send_sync failed");
        return t.ret(-1);
    }
    // The send is all that has happened by now, so m.eb is not judged.
    if (r.mode == EV_ASYNC)
        return t.ret(0);
    // The cause is tested before the event, so when both tell of a failure the caller gets the
    // more exact cause as the error code.
    if (std::uint32_t cause = evcause(m.eb))
        return t.fail(static_cast<int>(cause), "ec_error_cause != ISDN_OK");
    // A request that awaits one event for both outcomes cannot be judged by it; without the first
    // test each success of such a request would count as a failure.
    if (r.errevt != r.waitevt && m.eb.ev_event == r.errevt) {
        cc_seterror(static_cast<int>(ntk_lasterr(dev)));
        trace_error(dev, 0, t.fn(), "ev_event == errevt");
        return t.ret(-1);
    }
    return t.ret(0);
}

}  // namespace isdn
