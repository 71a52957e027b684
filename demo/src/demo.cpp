// The main job's demo: one stream to the driver, the bind of each name, one
// synchronous command per device with its round trip, and the unbind.
#include "demo.h"

#include "kvdrvmsg.h"
#include "kvos.h"

#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <string>
#include <vector>

namespace {

namespace drvmsg = kvrn::drvmsg;
using Bytes = std::vector<uint8_t>;

// Talks to the driver over a single stream: for each device name it binds, asks for the open
// count, and unbinds. The handle returned by bind_name() addresses the two commands that follow,
// which command() builds, send() puts on the stream and await() answers. One request is
// outstanding at a time, and its reply is recognised by the ident that was sent. A name that fails
// is counted and the next one is tried on the same stream.
constexpr size_t kMaxName = 31;
constexpr int kReplyWaitMs = 10000;

// The demo's framing context: its own stream, one try per put.
drvmsg::Context context(int fd) {
    drvmsg::Context ctx;
    ctx.strfd = fd;
    ctx.retry.tries = 1;
    return ctx;
}

// A driver command block: header written, one reply entry awaiting ident.
Bytes command(uint32_t handle, uint16_t ident, bool entry) {
    // The block starts zeroed. With entry set, the header announces one reply entry and entry 0
    // carries the ident, which callers then look for in the answer; without it the header
    // announces none.
    Bytes b(KV_DRVCMD_BUFSZ, 0);
    drvmsg::put_header(b.data(), MT_DRVCMD, ident, handle, entry ? 1 : 0, 0);
    if (entry)
        drvmsg::set_reply(b.data(), 0, RL_KIND, ident, 0);
    return b;
}

// The fields start at values that fail the callers' checks. As usual with STREAMS, a data_len of
// -1 means a message with no data part, which differs from an empty one with length 0.
struct Answer {
    uint16_t ident = 0, errcode = 0;
    int data_len = -1;
    uint8_t data[64] = {};
};

bool await(int fd, Answer &a) {
    pollfd p{fd, POLLIN, 0};
    // A timeout gives 0 and an error -1, so any result but 1 means there is nothing to read.
    if (::poll(&p, 1, static_cast<int>(kvrn_scale_ms(kReplyWaitMs))) != 1)
        return false;
    uint8_t cb[KV_DRVCMD_INMAX];
    strbuf c{sizeof(cb), 0, reinterpret_cast<char *>(cb)};
    strbuf d{sizeof(a.data), 0, reinterpret_cast<char *>(a.data)};
    // The control part must reach at least to the end of the two-byte error field, otherwise the
    // reads below would pick up bytes that never arrived. On false, a is left as it was.
    if (drvmsg::read_one(fd, &c, &d) != drvmsg::ReadResult::Message || c.len < static_cast<int>(KVD_FWERR + 2))
        return false;
    a.ident = static_cast<uint16_t>(kvrn::get_u16le(cb, KVD_FWIDENT));
    a.errcode = static_cast<uint16_t>(kvrn::get_u16le(cb, KVD_FWERR));
    a.data_len = d.len;
    return true;
}

// Sends KV_DRVCMD_SZ bytes of the control block, not its allocated size. A null data pointer sends
// the command without data. 0 means it was put.
int send(int fd, Bytes &ctl, Bytes *data) {
    return drvmsg::put(context(fd), ctl.data(), KV_DRVCMD_SZ, data ? data->data() : nullptr,
                       data ? static_cast<int>(data->size()) : 0)
        .rc;
}

// The bind exchange; the handle, or -1 with the reason printed.
long bind_name(int fd, const std::string &name, std::FILE *out) {
    // Names of 0 or more than 31 characters are refused here, before the driver is asked.
    if (name.empty() || name.size() > kMaxName) {
        std::fprintf(out, "kvrn_demo: %s: a device name has 1 to %zu characters\n", name.c_str(), kMaxName);
        return -1;
    }
    strioctl io{};
    unsigned err = 0;
    long handle = drvmsg::bind(context(fd), &io, name.c_str(), &err);
    if (handle >= 0)
        return handle;
    // For these two errno values the driver's own error number in err is printed; for others the
    // errno text explains the failure.
    if (errno == ENODEV || errno == EIO)
        std::fprintf(out, "kvrn_demo: the driver knows no device %s (driver error %u)\n", name.c_str(), err);
    else
        std::fprintf(out, "kvrn_demo: bind of %s failed: %s\n", name.c_str(), std::strerror(errno));
    return -1;
}

}  // namespace

int kvrn_demo_run(int argc, char **argv, std::FILE *out) {
    std::vector<std::string> names;
    for (int i = 1; i < argc; ++i)
        names.emplace_back(argv[i]);
    if (names.empty())
        names.emplace_back("vcxxB1C1");

    int fd = kv_open("/dev/kvln", O_RDWR);
    if (fd < 0) {
        std::fprintf(out, "kvrn_demo: cannot open /dev/kvln: %s\n", std::strerror(errno));
        return 1;
    }
    // The module has to be on the stream before the first bind goes out. If the push is refused,
    // the stream is closed here because nothing below can run.
    if (kv_ioctl(fd, I_PUSH, "knqp") != 0) {
        std::fprintf(out, "kvrn_demo: cannot push knqp: %s\n", std::strerror(errno));
        kv_close(fd);
        return 1;
    }
    std::fprintf(out, "kvrn_demo: opened /dev/kvln, module knqp pushed\n");
    int failures = 0;
    for (const auto &name : names) {
        long handle = bind_name(fd, name, out);
        if (handle < 0) {
            ++failures;
            continue;
        }
        std::fprintf(out, "kvrn_demo: %s is driver handle %ld\n", name.c_str(), handle);
        Bytes cmd = command(static_cast<uint32_t>(handle), MC_OPENCNT, true);
        // Four zero bytes go out with the request, and the answer must bring exactly four back,
        // read as a little-endian 32-bit count.
        Bytes data(4, 0);
        // Taken after both buffers are built, so the time covers the put, the wait and the read of
        // the reply.
        auto t0 = std::chrono::steady_clock::now();
        Answer a;
        bool ok = send(fd, cmd, &data) == 0 && await(fd, a);
        auto us = std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - t0).count();
        if (!ok || a.ident != MC_OPENCNT || a.errcode || a.data_len != 4) {
            std::fprintf(out, "kvrn_demo: open count of %s: no good answer\n", name.c_str());
            ++failures;
        } else {
            std::fprintf(out, "kvrn_demo: open count of %s is %u (round trip %.0f us)\n", name.c_str(),
                         kvrn::get_u32le(a.data, 0), us);
        }
        // Sent even when the open count failed, so that the handle obtained from the bind is given
        // back before the next name.
        Bytes unbind = command(static_cast<uint32_t>(handle), MC_UNBIND, true);
        Answer u;
        if (send(fd, unbind, nullptr) == 0 && await(fd, u) && u.ident == MC_UNBIND && u.errcode == 0) {
            std::fprintf(out, "kvrn_demo: %s unbound\n", name.c_str());
        } else {
            std::fprintf(out, "kvrn_demo: unbind of %s failed\n", name.c_str());
            ++failures;
        }
    }
    kv_close(fd);
    return failures ? 1 : 0;
}
