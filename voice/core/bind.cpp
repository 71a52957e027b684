// Bind and unbind of a voice device with the driver, through the shared
// framing: one bind at a time per process, on the voice stream, through the
// library's exported ioctl block.
#include <mutex>

#include "vc_core.h"
#include "vc_open.h"

namespace {
std::mutex bind_mutex;
}  // namespace

extern "C" {

int _vc_sendbind(const char *name) {
    std::lock_guard<std::mutex> g(bind_mutex);
    return static_cast<int>(vcx::drvmsg::bind(vcx::drv(), &iocblk, name));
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
    if (drvmsg::unbind_nowait(drv(), handle) == -1)
        tr_error(0, "unbind of handle %u could not be sent", handle);
}
}  // namespace vcx
