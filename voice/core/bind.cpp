// Bind and unbind exchanges with the driver. The bind is an I_STR ioctl on
// the stream (its answer never mixes with the stream's messages) carrying a
// driver command with the device name; the driver fills the handle.
#include <cerrno>
#include <cstdlib>
#include <mutex>

#include "vc_core.h"
#include "vc_open.h"

namespace {
std::mutex bind_mutex;
constexpr int kBindLen = 188;           // header, body and a 32-byte name
constexpr int kBindHandle = 148;
constexpr int kBindNameLen = 152;
constexpr int kBindName = 156;
}  // namespace

extern "C" {

int _vc_sendbind(const char *name) {
    std::lock_guard<std::mutex> g(bind_mutex);
    std::size_t n = std::strlen(name) + 1;
    if (n > static_cast<std::size_t>(kBindLen - kBindName)) {
        errno = EINVAL;
        return -1;
    }
    unsigned char *msg = static_cast<unsigned char *>(std::calloc(1, VC_CMDBUF_SZ));
    if (!msg) {
        errno = ENOMEM;
        return -1;
    }
    vcx::clear_header(msg, MT_DRVCMD, MC_BIND, KV_BADHANDLE, 0, 0);
    vcx::put_u32le(msg, kBindNameLen, static_cast<std::uint32_t>(n));
    std::memcpy(msg + kBindName, name, n);
    iocblk.ic_cmd = MC_BIND;
    iocblk.ic_timout = 0;
    iocblk.ic_len = kBindLen;
    iocblk.ic_dp = reinterpret_cast<char *>(msg);
    int result = -1;
    if (ev_holdevt() == -1) {
        std::free(msg);
        return -1;
    }
    int rc = kv_ioctl(vc_gblctl.vc_strfd, I_STR, &iocblk);
    int saved = errno;
    if (ev_relevt() == -1) {
        std::free(msg);
        return -1;
    }
    if (rc != 0) {
        errno = saved ? saved : EINVAL;
    } else if (vcx::get_u16le(msg, KVD_FWERR) != 0) {
        errno = ENODEV;
    } else if (vcx::get_u16le(msg, KVD_FWIDENT) == MC_BIND) {
        result = static_cast<int>(vcx::get_u32le(msg, kBindHandle));
    } else {
        errno = EIO;
    }
    iocblk.ic_dp = nullptr;
    std::free(msg);
    return result;
}

int _vc_unbind(int handle) {
    unsigned h = static_cast<unsigned>(handle);
    int ddd = vcx::handle_ok(h) ? vc_handle[h].vc_ddd : -1;
    unsigned char *cmd = vc_getfreecmd(MT_DRVCMD, MC_UNBIND, h, 0, 0);
    return vcx::await_cmd(ddd, cmd, nullptr, 0, MC_UNBIND, vc_error_type(cmd));
}
}

namespace vcx {
void unbind_nowait(unsigned handle) {
    unsigned char cmd[VC_CMDBUF_SZ];
    clear_header(cmd, MT_DRVCMD, MC_UNBIND, handle, 0, 0);
    if (vc_send2drvr(stream_fd(), cmd, KV_DRVCMD_SZ, nullptr, 0) == -1)
        tr_error(0, "unbind of handle %u could not be sent", handle);
}
}  // namespace vcx
