// Bind and unbind with the driver. The bind is an I_STR ioctl on the stream
// (its answer never mixes with the stream's messages) carrying a driver
// command with the device name; the driver fills the handle.
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "kvdrvmsg.h"

namespace kvrn::drvmsg {

long bind(const Context &ctx, struct strioctl *io, const char *name, unsigned *fwerr) {
    if (fwerr)
        *fwerr = 0;
    std::size_t n = std::strlen(name) + 1;
    if (n > static_cast<std::size_t>(KVD_BIND_LEN - KVD_BIND_NAME)) {
        errno = EINVAL;
        return -1;
    }
    unsigned char *msg = static_cast<unsigned char *>(std::calloc(1, KV_DRVCMD_BUFSZ));
    if (!msg) {
        errno = ENOMEM;
        return -1;
    }
    put_header(msg, MT_DRVCMD, MC_BIND, ctx.bad_handle, 0, 0, ctx.tmo_word);
    put_u32le(msg, KVD_BIND_NAMELEN, static_cast<std::uint32_t>(n));
    std::memcpy(msg + KVD_BIND_NAME, name, n);
    io->ic_cmd = MC_BIND;
    io->ic_timout = 0;
    io->ic_len = KVD_BIND_LEN;
    io->ic_dp = reinterpret_cast<char *>(msg);
    long result = -1;
    if (ev_holdevt() == -1) {
        io->ic_dp = nullptr;
        std::free(msg);
        return -1;
    }
    int rc = kv_ioctl(ctx.strfd, I_STR, io);
    int saved = errno;
    if (ev_relevt() == -1) {
        io->ic_dp = nullptr;
        std::free(msg);
        return -1;
    }
    if (rc != 0) {
        errno = saved ? saved : EINVAL;
    } else if (get_u16le(msg, KVD_FWERR) != 0) {
        if (fwerr)
            *fwerr = get_u16le(msg, KVD_FWERR);
        errno = ENODEV;
    } else if (get_u16le(msg, KVD_FWIDENT) == MC_BIND) {
        result = static_cast<long>(get_u32le(msg, KVD_BIND_HANDLE));
    } else {
        errno = EIO;
    }
    io->ic_dp = nullptr;
    std::free(msg);
    return result;
}

int unbind_nowait(const Context &ctx, std::uint32_t handle) {
    unsigned char cmd[KV_DRVCMD_BUFSZ];
    put_header(cmd, MT_DRVCMD, MC_UNBIND, handle, 0, 0, ctx.tmo_word);
    return put(ctx, cmd, KV_DRVCMD_SZ, nullptr, 0).rc;
}

}  // namespace kvrn::drvmsg
