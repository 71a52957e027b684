// Sending one basic-rate message and judging its completion (bri.h).
#include <cerrno>

#include "bri.h"
#include "kql.h"

namespace isdn::bri {

// The fields land at the kHdr offsets relative to byte 164, and each value is cut to its field's
// width without a check. The length is only what the caller states: nothing ties it to the datalen
// that exchange sends.
void put_cmd(Message &m, unsigned kv_cmd, unsigned b165, std::uint16_t word, std::uint16_t len, unsigned sub,
             unsigned b171) {
    m.cmd[kHdrCmd] = static_cast<unsigned char>(kv_cmd);
    m.cmd[kHdrIfc] = static_cast<unsigned char>(b165);
    // Low byte first, so the low byte of word becomes byte 166. For the global parameter value
    // 0x1234, bri_setparm builds 0x3412, which puts 0x12 in 166 and 0x34 in 167.
    kvrn::put_u16le(m.cmd, kHdrCallid, word);
    kvrn::put_u16le(m.cmd, kHdrLen, len);
    m.cmd[kHdrSub] = static_cast<unsigned char>(sub);
    m.cmd[kHdrTs] = static_cast<unsigned char>(b171);
}

void expect(Message &m, std::initializer_list<std::uint16_t> ids) {
    m.nreplies = 0;
    for (std::uint16_t id : ids)
        if (m.nreplies < 2)
            m.replies[m.nreplies++] = id;
}

int handle_of(int dev, bool einval) {
    int h = kq_claimdev(dev);
    if (h == -1 && einval)
        errno = EINVAL;
    return h;
}

int exchange(int dev, int h, const Message &m, std::uint32_t *cause) {
    if (cause)
        *cause = 0;
    // Built before the send and alive until the function returns, so the destination covers the
    // whole wait. A message without a destination passes a null record.
    tki::DestGuard dest(m.dest ? tki::devrec(dev) : nullptr, m.dest, m.destsz);
    tki::Msg b;
    auto n = static_cast<unsigned short>(m.nreplies);
    b.cmd = ntk_getfreecmd(m.type, m.ident, static_cast<unsigned short>(h), n, m.protocol);
    b.buf = ntk_getfreebuf();
    if (!b.cmd || !b.buf) {
        errno = ENOMEM;
        return -1;
    }
    std::memcpy(b.cmd + kCmdHdr, m.cmd, sizeof m.cmd);
    for (int i = 0; i < m.nreplies; ++i)
        put_entry(b.cmd, i, m.replies[i]);
    if (m.datalen > 0)
        std::memcpy(b.buf, m.data, static_cast<std::size_t>(m.datalen));
    if (_ntk_send_sync(ntk_gblctl.ntk_fd, b.cmd, NTK_CMDSZ, m.datalen > 0 ? b.buf : nullptr, m.datalen, dev, 1,
                       static_cast<unsigned short>(m.waitevt), static_cast<unsigned short>(m.errevt), m.timeout, &b.eb,
                       0, static_cast<int>(m.mode)) == -1)
        return -1;
    // No completion has been awaited, so the event block is not read and *cause stays 0.
    if (m.mode == EV_ASYNC)
        return 0;
    // Only TKEV_ERREVT fails here. bri_getctinfo passes ISDN_GETDEVINFO as its error event, which
    // therefore falls through and is judged by its cause.
    if (m.errevt != m.waitevt && static_cast<unsigned>(b.eb.ev_event) == m.errevt && m.errevt == TKEV_ERREVT)
        return -1;
    if (cause)
        *cause = evcause(b.eb);
    return 0;
}

int judge_cause(int dev, std::uint32_t cause) {
    if (cause == 0)
        return 0;
    isdntk_set_lasterr(dev, static_cast<int>(cause));
    return -1;
}

}  // namespace isdn::bri
