// A small client of the driver stream for the simulator tests: open and push
// as the libraries do, the bind ioctl, commands out and messages in.
#ifndef KVRN_TESTS_SIM_CLIENT_H
#define KVRN_TESTS_SIM_CLIENT_H

#include "kvos.h"
#include "kvsim_board.h"

#include <cstring>
#include <fcntl.h>
#include <optional>
#include <poll.h>
#include <string>

namespace simclient {

using kvsim::Bytes;

struct Received {
    std::optional<Bytes> ctl, data;
    int flags = 0;
    uint16_t ident() const { return ctl ? kvsim::get_u16le(*ctl, kvsim::kOffIdent) : 0; }
    uint16_t errcode() const { return ctl ? kvsim::get_u16le(*ctl, kvsim::kOffErrcode) : 0; }
    uint16_t msg_type() const { return ctl ? kvsim::get_u16le(*ctl, kvsim::kOffMsgType) : 0; }
    uint32_t handle() const { return ctl ? kvsim::get_u32le(*ctl, kvsim::kOffHandle) : 0; }
};

// Opens /dev/kvln and pushes "knqp"; -1 on failure (errno kept).
inline int open_stream() {
    int fd = kv_open("/dev/kvln", O_RDWR);
    if (fd < 0)
        return -1;
    if (kv_ioctl(fd, I_PUSH, "knqp") != 0) {
        int e = errno;
        kv_close(fd);
        errno = e;
        return -1;
    }
    return fd;
}

struct BindResult {
    int ioctl_result = -1;
    int err = 0;
    uint32_t handle = 0;
    uint16_t errcode = 0;
    uint16_t ident = 0;
    int ic_len = 0;
};

// The bind exchange as the libraries build it: a 292-byte block, 188 sent.
inline BindResult bind(int fd, const std::string &name) {
    Bytes msg = kvsim::make_ctl(kvsim::kNoHandle, kvsim::MT_DRVCMD, kvsim::kIdBind);
    msg.resize(292, 0);
    kvsim::put_u32le(msg, kvsim::kOffBindNameLen, static_cast<uint32_t>(name.size() + 1));
    kvsim::put_bytes(msg, kvsim::kOffBindName, name.c_str(), name.size() + 1);
    strioctl io{kvsim::kIoctlBind, 0, static_cast<int>(kvsim::kBindLen), reinterpret_cast<char *>(msg.data())};
    BindResult r;
    r.ioctl_result = kv_ioctl(fd, I_STR, &io);
    r.err = errno;
    r.handle = kvsim::get_u32le(msg, kvsim::kOffBindHandle);
    r.errcode = kvsim::get_u16le(msg, kvsim::kOffErrcode);
    r.ident = kvsim::get_u16le(msg, kvsim::kOffIdent);
    r.ic_len = io.ic_len;
    return r;
}

// Puts ctl and, when given, the data part.
inline int send(int fd, const Bytes &ctl, const Bytes *data = nullptr) {
    strbuf c{0, static_cast<int>(ctl.size()), const_cast<char *>(reinterpret_cast<const char *>(ctl.data()))};
    strbuf d{0, data ? static_cast<int>(data->size()) : -1,
             data ? const_cast<char *>(reinterpret_cast<const char *>(data->data())) : nullptr};
    return putmsg(fd, &c, data ? &d : nullptr, 0);
}
inline int send(int fd, const Bytes &ctl, const Bytes &data) { return send(fd, ctl, &data); }

// The next message within timeout_ms, or nullopt.
inline std::optional<Received> receive(int fd, int timeout_ms = 2000) {
    pollfd p{fd, POLLIN, 0};
    if (::poll(&p, 1, timeout_ms) <= 0)
        return std::nullopt;
    static thread_local char cb[252], db[65536];
    strbuf c{sizeof(cb), 0, cb}, d{sizeof(db), 0, db};
    Received r;
    if (getmsg(fd, &c, &d, &r.flags) < 0)
        return std::nullopt;
    if (c.len >= 0)
        r.ctl.emplace(cb, cb + c.len);
    if (d.len >= 0)
        r.data.emplace(db, db + d.len);
    return r;
}

// A driver command as the libraries build it, with one reply entry for ident.
inline Bytes driver_command(uint32_t handle, uint16_t ident, bool with_entry = true) {
    Bytes c = kvsim::make_ctl(handle, kvsim::MT_DRVCMD, ident, with_entry ? 1 : 0);
    if (with_entry) {
        kvsim::put_u16le(c, kvsim::kOffReplyList, 0x20);
        kvsim::put_u16le(c, kvsim::kOffReplyList + 4, ident);
    }
    return c;
}

// The driver's open count of a handle through command 0x2005; -1 on failure.
inline long open_count(int fd, uint32_t handle) {
    if (send(fd, driver_command(handle, kvsim::kIdOpenCount), Bytes(4, 0)) != 0)
        return -1;
    auto r = receive(fd);
    if (!r || r->ident() != kvsim::kIdOpenCount || r->errcode() || !r->data || r->data->size() != 4)
        return -1;
    return kvsim::get_u32le(*r->data, 0);
}

}  // namespace simclient

#endif
