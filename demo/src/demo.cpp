// The main job's demo: one stream to the driver, the bind of each name, one
// synchronous command per device with its round trip, and the unbind.
#include "demo.h"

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

using Bytes = std::vector<uint8_t>;

constexpr uint32_t kNoHandle = 0xFFFFFFFFu;
constexpr uint16_t kDrvCmd = 1;
constexpr uint16_t kIdBind = 0x1001, kIdUnbind = 0x1002, kIdOpenCount = 0x2005;
constexpr size_t kCtlSize = 204, kBlockSize = 292, kBindLen = 188;
constexpr size_t kOffMsgType = 8, kOffWord10 = 10, kOffTimeout = 12, kOffNReplies = 18, kOffReplyList = 20;
constexpr size_t kOffIdent = 120, kOffErrcode = 122, kOffBindHandle = 148, kOffBindNameLen = 152, kOffBindName = 156;
constexpr size_t kMaxName = 31;
constexpr int kReplyWaitMs = 10000;

void put_u16le(Bytes &b, size_t off, uint16_t v) {
    b[off] = static_cast<uint8_t>(v);
    b[off + 1] = static_cast<uint8_t>(v >> 8);
}
void put_u32le(Bytes &b, size_t off, uint32_t v) {
    for (size_t i = 0; i < 4; ++i)
        b[off + i] = static_cast<uint8_t>(v >> (8 * i));
}
uint16_t get_u16le(const uint8_t *p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
uint32_t get_u32le(const uint8_t *p) {
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) | (static_cast<uint32_t>(p[2]) << 16) |
           (static_cast<uint32_t>(p[3]) << 24);
}

// A driver command block: header written, one reply entry awaiting ident.
Bytes command(uint32_t handle, uint16_t ident, bool entry) {
    Bytes b(kBlockSize, 0);
    put_u32le(b, 0, handle);
    put_u16le(b, kOffMsgType, kDrvCmd);
    put_u16le(b, kOffWord10, 1);
    put_u32le(b, kOffTimeout, 30000);
    put_u16le(b, kOffIdent, ident);
    if (entry) {
        put_u16le(b, kOffNReplies, 1);
        put_u16le(b, kOffReplyList, 0x20);
        put_u16le(b, kOffReplyList + 4, ident);
    }
    return b;
}

struct Answer {
    uint16_t ident = 0, errcode = 0;
    int data_len = -1;
    uint8_t data[64] = {};
};

bool await(int fd, Answer &a) {
    pollfd p{fd, POLLIN, 0};
    if (::poll(&p, 1, static_cast<int>(kvrn_scale_ms(kReplyWaitMs))) != 1)
        return false;
    uint8_t cb[252];
    strbuf c{sizeof(cb), 0, reinterpret_cast<char *>(cb)};
    strbuf d{sizeof(a.data), 0, reinterpret_cast<char *>(a.data)};
    int flags = 0;
    if (getmsg(fd, &c, &d, &flags) < 0 || c.len < static_cast<int>(kOffErrcode + 2))
        return false;
    a.ident = get_u16le(cb + kOffIdent);
    a.errcode = get_u16le(cb + kOffErrcode);
    a.data_len = d.len;
    return true;
}

int send(int fd, Bytes &ctl, Bytes *data) {
    strbuf c{0, static_cast<int>(kCtlSize), reinterpret_cast<char *>(ctl.data())};
    strbuf d{0, data ? static_cast<int>(data->size()) : -1, data ? reinterpret_cast<char *>(data->data()) : nullptr};
    return putmsg(fd, &c, data ? &d : nullptr, 0);
}

// The bind exchange; the handle, or -1 with the reason printed.
long bind_name(int fd, const std::string &name, std::FILE *out) {
    if (name.empty() || name.size() > kMaxName) {
        std::fprintf(out, "kvrn_demo: %s: a device name has 1 to %zu characters\n", name.c_str(), kMaxName);
        return -1;
    }
    Bytes b = command(kNoHandle, kIdBind, false);
    put_u32le(b, kOffBindNameLen, static_cast<uint32_t>(name.size() + 1));
    std::memcpy(b.data() + kOffBindName, name.c_str(), name.size() + 1);
    strioctl io{kIdBind, 0, static_cast<int>(kBindLen), reinterpret_cast<char *>(b.data())};
    if (kv_ioctl(fd, I_STR, &io) != 0) {
        std::fprintf(out, "kvrn_demo: bind of %s failed: %s\n", name.c_str(), std::strerror(errno));
        return -1;
    }
    uint16_t err = get_u16le(b.data() + kOffErrcode);
    if (err != 0 || get_u16le(b.data() + kOffIdent) != kIdBind) {
        std::fprintf(out, "kvrn_demo: the driver knows no device %s (driver error %u)\n", name.c_str(), err);
        return -1;
    }
    return get_u32le(b.data() + kOffBindHandle);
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
        Bytes cmd = command(static_cast<uint32_t>(handle), kIdOpenCount, true);
        Bytes data(4, 0);
        auto t0 = std::chrono::steady_clock::now();
        Answer a;
        bool ok = send(fd, cmd, &data) == 0 && await(fd, a);
        auto us = std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - t0).count();
        if (!ok || a.ident != kIdOpenCount || a.errcode || a.data_len != 4) {
            std::fprintf(out, "kvrn_demo: open count of %s: no good answer\n", name.c_str());
            ++failures;
        } else {
            std::fprintf(out, "kvrn_demo: open count of %s is %u (round trip %.0f us)\n", name.c_str(),
                         get_u32le(a.data), us);
        }
        Bytes unbind = command(static_cast<uint32_t>(handle), kIdUnbind, true);
        Answer u;
        if (send(fd, unbind, nullptr) == 0 && await(fd, u) && u.ident == kIdUnbind && u.errcode == 0) {
            std::fprintf(out, "kvrn_demo: %s unbound\n", name.c_str());
        } else {
            std::fprintf(out, "kvrn_demo: unbind of %s failed\n", name.c_str());
            ++failures;
        }
    }
    kv_close(fd);
    return failures ? 1 : 0;
}
