// Fuzz target: a packet from the driver, read back with getmsg through
// buffers of fuzzed sizes until the message is drained. The first two bytes
// choose the control and data maxlen; the rest is the packet as received.
#include "../../platform/os/src/node.h"
#include <kvwire.h>
#include "kvos.h"

#include <cstdint>
#include <cstdlib>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size < 2)
        return 0;
    int cmax = data[0] % 64 - 1;  // -1 leaves the part queued
    int dmax = data[1] % 64;
    const uint8_t *pkt = data + 2;
    size_t n = size - 2;
    if (n > kvwire::kMaxPacket)
        return 0;

    kvwire::Header h;
    bool valid = kvwire::decode_packet(pkt, n, h);
    if (valid && kvwire::kHeaderSize + kvwire::part_size(h.ctl_len) + kvwire::part_size(h.data_len) != n)
        std::abort();

    int sv[2];
    if (::socketpair(AF_UNIX, SOCK_SEQPACKET, 0, sv) != 0)
        return 0;
    auto node = std::make_shared<kvos::Node>();
    node->fd = sv[0];
    kvos::add_node(node);
    if (n == 0 || ::send(sv[1], pkt, n, MSG_NOSIGNAL) != static_cast<ssize_t>(n)) {
        kvos::remove_node(sv[0]);
        ::close(sv[0]);
        ::close(sv[1]);
        return 0;
    }
    ::shutdown(sv[1], SHUT_WR);  // after the packet, a hangup ends the loop
    std::vector<char> cb(64), db(64);
    size_t got_ctl = 0, got_data = 0;
    for (int i = 0; i < 1000; ++i) {
        strbuf c{cmax, 0, cb.data()}, d{dmax, 0, db.data()};
        int flags = 0;
        int r = getmsg(sv[0], &c, &d, &flags);
        if (r < 0)
            break;
        if ((c.len > 0 && c.len > cmax) || (d.len > 0 && d.len > dmax))
            std::abort();  // never more than the buffer
        got_ctl += c.len > 0 ? static_cast<size_t>(c.len) : 0;
        got_data += d.len > 0 ? static_cast<size_t>(d.len) : 0;
        if (r == 0 && c.len == 0 && d.len == 0 && !node->pending)
            break;  // hung up and drained
        if (cmax < 0 && r == MORECTL && d.len <= 0)
            break;  // only the control part is left, and it is never asked for
    }
    // A good message is delivered whole, nothing more.
    // (Buffers of size 0 make no progress on a non-empty part, so only larger ones count.)
    if (valid && h.kind == kvwire::MSG && cmax > 0 && dmax > 0 &&
        (got_ctl != kvwire::part_size(h.ctl_len) || got_data != kvwire::part_size(h.data_len)))
        std::abort();
    kvos::remove_node(sv[0]);
    ::close(sv[0]);
    ::close(sv[1]);
    return 0;
}
