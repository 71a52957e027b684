// Reply destinations. A waiting call names where the reply of its command is
// to be stored (dv_parmvalp) and how large that place is; it clears the
// destination on every exit, before its storage goes out of scope. The
// decoder, on the runtime's thread, stores only while a destination is set
// and never more than its size, under a small per-handle lock, so a reply
// that arrives after its caller gave up writes nothing.
#include <mutex>

#include "vc_core.h"

namespace vcx {
namespace {
struct Dest {
    std::mutex lock;
    void *ptr = nullptr;
    std::size_t size = 0;
};
Dest g_dest[VC_MAX_DEVICES];
}  // namespace

bool parm_isset(unsigned handle) {
    if (!handle_ok(handle)) return false;
    std::lock_guard<std::mutex> g(g_dest[handle].lock);
    return g_dest[handle].ptr != nullptr;
}

bool parm_store_at(unsigned handle, std::size_t off, const void *src, std::size_t len) {
    if (!handle_ok(handle)) return false;
    Dest &d = g_dest[handle];
    std::lock_guard<std::mutex> g(d.lock);
    if (!d.ptr) return false;
    if (off >= d.size) return true;
    if (len > d.size - off) len = d.size - off;
    if (len && src) std::memcpy(static_cast<unsigned char *>(d.ptr) + off, src, len);
    return true;
}

bool parm_store(unsigned handle, const void *src, std::size_t len) { return parm_store_at(handle, 0, src, len); }

void parm_reset(unsigned handle) {
    if (!handle_ok(handle)) return;
    std::lock_guard<std::mutex> g(g_dest[handle].lock);
    g_dest[handle].ptr = nullptr;
    g_dest[handle].size = 0;
}

}  // namespace vcx

extern "C" {
void _vc_setparmdest(VC_DEVSTRUCT *devp, void *dest, unsigned int size) {
    if (!devp) return;
    unsigned h = devp->dv_handle;
    if (vcx::handle_ok(h)) {
        std::lock_guard<std::mutex> g(vcx::g_dest[h].lock);
        vcx::g_dest[h].ptr = dest;
        vcx::g_dest[h].size = dest ? size : 0;
    }
    devp->dv_parmvalp = dest;
}

void _vc_clrparmdest(VC_DEVSTRUCT *devp) {
    if (!devp) return;
    vcx::parm_reset(devp->dv_handle);
    devp->dv_parmvalp = nullptr;
}
}
