// Bind and unbind of a device name on the shared stream. The bind is the
// framing's ioctl with the trunk's own header values; the unbind waits for
// its answer on the device.
#include <cerrno>

#include "ntk.h"

namespace {
std::mutex g_bind_lock;
}

extern "C" {

int _ntk_sendbind(char *name) {
    std::lock_guard<std::mutex> g(g_bind_lock);
    struct strioctl io {};
    return static_cast<int>(kvrn::drvmsg::bind(tki::drv(), &io, name));
}

int _ntk_unbind(unsigned short handle) {
    int ddd = ntk_handle[handle % TK_MAXDEVS].ntk_ddd;
    tki::Msg m;
    m.cmd = ntk_getfreecmd(MT_DRVCMD, MC_UNBIND, handle, 0, 0);
    if (!m.cmd) {
        errno = ENOMEM;
        return -1;
    }
    return tki::request(ddd, m, 0, MC_UNBIND);
}
}
