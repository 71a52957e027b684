// ioctl on node descriptors: I_STR and I_PUSH travel on the node's second
// (ioctl) connection as one IOCTL packet and wait there for the driver's
// IOCTL_ANSWER with the same sequence number, so messages that arrive in the
// meantime stay queued on the message connection for getmsg. The result and
// errno are the driver's; the answer bytes are copied back into ic_dp and
// ic_len becomes their number. ic_timout: 0 is the STREAMS default of 15
// seconds, -1 waits without limit, n > 0 waits n seconds (all scaled by
// KVRN_TIMESCALE); an ioctl that times out fails with ETIME and its late
// answer is discarded. Other requests on a node fail with EINVAL; descriptors
// that are not nodes go to the system's ioctl.
#include "kvos.h"
#include "node.h"
#include <kvwire.h>

#include <cerrno>
#include <chrono>
#include <cstdarg>
#include <cstring>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/uio.h>

// The I_STR block keeps the field order of the original; 24 bytes on this build.
static_assert(sizeof(strioctl) == 24, "struct strioctl is 24 bytes on this build");

namespace {

using kvos::Node;
constexpr size_t kModuleNameMax = 8;  // FMNAMESZ
constexpr long kDefaultTimeoutMs = 15000;

struct Answer {
    int result = -1;
    int err = 0;
    const uint8_t *bytes = nullptr;
    int len = -1;
};

long timeout_ms(int ic_timout) {
    if (ic_timout < 0)
        return -1;
    long ms = ic_timout == 0 ? kDefaultTimeoutMs : static_cast<long>(ic_timout) * 1000;
    return kvrn_scale_ms(ms);
}

// Sends one request and waits for its answer; the answer bytes point into rx.
int exchange(Node &n, int request, int cmd, int timout, const void *bytes, int len, std::vector<uint8_t> &rx,
             Answer &ans) {
    uint32_t seq = ++n.ioctl_seq;
    uint8_t hdr[kvwire::kHeaderSize];
    kvwire::Header h;
    h.kind = kvwire::IOCTL;
    h.ctl_len = -1;
    h.data_len = len;
    h.seq = seq;
    h.a = request;
    h.b = cmd;
    h.c = timout;
    kvwire::encode_header(h, hdr);
    iovec iov[2] = {{hdr, sizeof(hdr)}, {const_cast<void *>(bytes), static_cast<size_t>(len > 0 ? len : 0)}};
    msghdr mh{};
    mh.msg_iov = iov;
    mh.msg_iovlen = len > 0 ? 2 : 1;
    while (::sendmsg(n.ioctl_fd, &mh, MSG_NOSIGNAL) < 0) {
        if (errno == EINTR)
            continue;
        if (errno == EPIPE || errno == ECONNRESET || errno == ENOTCONN)
            errno = ENXIO;
        return -1;
    }
    long limit = timeout_ms(timout);
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(limit < 0 ? 0 : limit);
    if (rx.size() < kvwire::kMaxPacket)
        rx.resize(kvwire::kMaxPacket);
    for (;;) {
        int wait = -1;
        if (limit >= 0) {
            auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now())
                    .count();
            if (left <= 0) {
                errno = ETIME;
                return -1;
            }
            wait = static_cast<int>(left > 1000000 ? 1000000 : left);
        }
        pollfd pfd{n.ioctl_fd, POLLIN, 0};
        int pr = ::poll(&pfd, 1, wait);
        if (pr < 0) {
            if (errno == EINTR)
                continue;
            return -1;
        }
        if (pr == 0)
            continue;
        ssize_t got = ::recv(n.ioctl_fd, rx.data(), rx.size(), MSG_TRUNC | MSG_DONTWAIT);
        if (got < 0) {
            if (errno == EINTR || errno == EAGAIN)
                continue;
            if (errno == ECONNRESET)
                errno = ENXIO;
            return -1;
        }
        if (got == 0) {
            errno = ENXIO;  // the driver hung up
            return -1;
        }
        kvwire::Header ah;
        if (static_cast<size_t>(got) > rx.size() || !kvwire::decode_packet(rx.data(), static_cast<size_t>(got), ah) ||
            ah.kind != kvwire::IOCTL_ANSWER) {
            errno = EBADMSG;
            return -1;
        }
        if (ah.seq != seq)
            continue;  // the late answer of an ioctl that timed out
        ans.result = ah.a;
        ans.err = ah.b;
        ans.len = ah.data_len;
        ans.bytes = rx.data() + kvwire::kHeaderSize + kvwire::part_size(ah.ctl_len);
        return 0;
    }
}

int do_str(Node &n, strioctl *s) {
    if (!s) {
        errno = EFAULT;
        return -1;
    }
    if (s->ic_len < 0 || s->ic_len > kvwire::kMaxPart) {
        errno = EINVAL;
        return -1;
    }
    if (s->ic_len > 0 && !s->ic_dp) {
        errno = EFAULT;
        return -1;
    }
    std::lock_guard lk(n.ioctl_mu);
    Answer a;
    if (exchange(n, I_STR, s->ic_cmd, s->ic_timout, s->ic_dp, s->ic_len, n.ioctl_rx, a) != 0)
        return -1;
    if (a.len > 0) {
        if (!s->ic_dp) {
            errno = EFAULT;
            return -1;
        }
        std::memcpy(s->ic_dp, a.bytes, static_cast<size_t>(a.len));
    }
    s->ic_len = a.len > 0 ? a.len : 0;
    if (a.result == -1)
        errno = a.err;
    return a.result;
}

int do_push(Node &n, const char *name) {
    if (!name) {
        errno = EFAULT;
        return -1;
    }
    size_t len = ::strnlen(name, kModuleNameMax + 1);
    if (len == 0 || len > kModuleNameMax) {
        errno = EINVAL;
        return -1;
    }
    std::lock_guard lk(n.ioctl_mu);
    Answer a;
    if (exchange(n, I_PUSH, 0, 0, name, static_cast<int>(len), n.ioctl_rx, a) != 0)
        return -1;
    if (a.result == -1)
        errno = a.err;
    return a.result;
}

}  // namespace

extern "C" int kv_ioctl(int fd, unsigned long request, ...) {
    va_list ap;
    va_start(ap, request);
    void *arg = va_arg(ap, void *);
    va_end(ap);
    if (request == I_STR && kvos::take_ioctl_fault())
        return -1;
    if (request == I_PUSH && kvos::take_push_fault())
        return -1;
    std::shared_ptr<Node> n = kvos::find_node(fd);
    if (!n)
        return ::ioctl(fd, request, arg);
    switch (request) {
    case I_STR: return do_str(*n, static_cast<strioctl *>(arg));
    case I_PUSH: return do_push(*n, static_cast<const char *>(arg));
    default: errno = EINVAL; return -1;
    }
}
