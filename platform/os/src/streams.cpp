// putmsg and getmsg on node descriptors.
//
// One STREAMS message is one packet (kvwire.h). putmsg sends the header and the
// parts in a single sendmsg, so concurrent writers never interleave. getmsg
// reads one packet; a part longer than the caller's maxlen is truncated and
// MORECTL/MOREDATA returned, and, as on STREAMS, what was not delivered stays
// queued: the next getmsg returns the rest (a part already delivered whole is
// then absent, len -1). A caller that passes no buffer for a part (NULL or
// maxlen -1) leaves that part queued. A part absent in the message reads back
// with len -1, an empty one with len 0. After the driver hangs up, getmsg
// returns 0 with both lengths 0 and putmsg fails with ENXIO.
//
// Input flags of getmsg are 0 or RS_HIPRI; messages are kept in arrival order
// (no priority band queueing) and a message put with RS_HIPRI reads back with
// *flagsp = RS_HIPRI.
#include "kvos.h"
#include "node.h"
#include <kvwire.h>

#include <cerrno>
#include <cstring>
#include <sys/socket.h>
#include <sys/uio.h>

namespace {

using kvos::Node;

int check_part(const strbuf *sb, int &len) {
    len = (sb && sb->len >= 0) ? sb->len : -1;
    if (len > kvwire::kMaxPart) {
        errno = ERANGE;
        return -1;
    }
    if (len > 0 && !sb->buf) {
        errno = EFAULT;
        return -1;
    }
    return 0;
}

// Delivers one part of the queued message into sb. Returns the MORE flag to
// report; a part that went out whole is no longer part of the queued rest.
int deliver(Node &n, Node::Part &part, strbuf *sb, int more_flag) {
    if (!sb || sb->maxlen < 0)
        return (part.present && part.len) ? more_flag : 0;  // left queued
    if (!part.present) {
        sb->len = -1;
        return 0;
    }
    size_t room = static_cast<size_t>(sb->maxlen);
    size_t cnt = part.len < room ? part.len : room;
    if (cnt)
        std::memcpy(sb->buf, n.rxbuf.data() + part.off, cnt);
    sb->len = static_cast<int>(cnt);
    if (cnt == part.len) {
        part.present = false;
        return 0;
    }
    part.off += cnt;
    part.len -= cnt;
    return more_flag;
}

bool bad_buffer(const strbuf *sb) { return sb && sb->maxlen > 0 && !sb->buf; }

// Reads the next message packet into the node's queue slot. 1: queued;
// 0: hangup; -1: error (errno).
int receive(Node &n) {
    if (n.rxbuf.empty())
        n.rxbuf.resize(kvwire::kMaxPacket);
    for (;;) {
        ssize_t got = ::recv(n.fd, n.rxbuf.data(), n.rxbuf.size(), MSG_TRUNC);
        if (got == 0) {
            n.hungup = true;
            return 0;
        }
        if (got < 0) {
            if (errno == ECONNRESET) {
                n.hungup = true;
                return 0;
            }
            return -1;
        }
        kvwire::Header h;
        if (static_cast<size_t>(got) > n.rxbuf.size() ||
            !kvwire::decode_packet(n.rxbuf.data(), static_cast<size_t>(got), h) || h.kind != kvwire::MSG) {
            // The packet is consumed; report it rather than hand out garbage.
            errno = EBADMSG;
            return -1;
        }
        size_t off = kvwire::kHeaderSize;
        n.pending_ctl = {h.ctl_len >= 0, off, kvwire::part_size(h.ctl_len)};
        off += kvwire::part_size(h.ctl_len);
        n.pending_data = {h.data_len >= 0, off, kvwire::part_size(h.data_len)};
        n.pending_flags = (h.flags & RS_HIPRI) ? RS_HIPRI : 0;
        n.pending = true;
        return 1;
    }
}

}  // namespace

extern "C" int putmsg(int fd, const struct strbuf *ctl, const struct strbuf *data, int flags) {
    if (kvos::take_putmsg_fault())
        return -1;
    std::shared_ptr<Node> n = kvos::find_node(fd);
    if (!n) {
        errno = ENOSTR;
        return -1;
    }
    if (flags != 0 && flags != RS_HIPRI) {
        errno = EINVAL;
        return -1;
    }
    int clen = -1, dlen = -1;
    if (check_part(ctl, clen) != 0 || check_part(data, dlen) != 0)
        return -1;
    if (flags == RS_HIPRI && clen < 0) {
        errno = EINVAL;
        return -1;
    }
    if (clen < 0 && dlen < 0)
        return 0;  // no part: nothing is sent
    uint8_t hdr[kvwire::kHeaderSize];
    kvwire::Header h;
    h.kind = kvwire::MSG;
    h.flags = static_cast<uint16_t>(flags);
    h.ctl_len = clen;
    h.data_len = dlen;
    kvwire::encode_header(h, hdr);
    iovec iov[3];
    int cnt = 0;
    iov[cnt++] = {hdr, sizeof(hdr)};
    if (clen > 0)
        iov[cnt++] = {ctl->buf, static_cast<size_t>(clen)};
    if (dlen > 0)
        iov[cnt++] = {data->buf, static_cast<size_t>(dlen)};
    msghdr mh{};
    mh.msg_iov = iov;
    mh.msg_iovlen = static_cast<size_t>(cnt);
    for (;;) {
        ssize_t sent = ::sendmsg(fd, &mh, MSG_NOSIGNAL);
        if (sent >= 0)
            return 0;
        if (errno == EINTR)
            continue;
        if (errno == EPIPE || errno == ECONNRESET || errno == ENOTCONN)
            errno = ENXIO;
        return -1;
    }
}

extern "C" int getmsg(int fd, struct strbuf *ctl, struct strbuf *data, int *flagsp) {
    std::shared_ptr<Node> n = kvos::find_node(fd);
    if (!n) {
        errno = ENOSTR;
        return -1;
    }
    if (!flagsp || (*flagsp != 0 && *flagsp != RS_HIPRI)) {
        errno = EINVAL;
        return -1;
    }
    if (bad_buffer(ctl) || bad_buffer(data)) {
        errno = EFAULT;
        return -1;
    }
    std::lock_guard lk(n->read_mu);
    if (!n->pending) {
        int r = n->hungup ? 0 : receive(*n);
        if (r < 0)
            return -1;
        if (r == 0) {
            if (ctl && ctl->maxlen >= 0)
                ctl->len = 0;
            if (data && data->maxlen >= 0)
                data->len = 0;
            *flagsp = 0;
            return 0;
        }
    }
    int more = deliver(*n, n->pending_ctl, ctl, MORECTL);
    more |= deliver(*n, n->pending_data, data, MOREDATA);
    *flagsp = n->pending_flags;
    if (!n->pending_ctl.present && !n->pending_data.present)
        n->pending = false;
    return more;
}
