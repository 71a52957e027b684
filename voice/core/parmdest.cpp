// Reply destinations of the voice devices, one per driver handle, kept by
// the shared framing's bounded destination: a waiting call names where the
// reply of its command is to be stored (dv_parmvalp) and how large that place
// is, and clears it on every exit, before its storage goes out of scope.
#include "vc_core.h"

namespace vcx {
namespace {
drvmsg::Dest g_dest[VC_MAX_DEVICES];
}  // namespace

bool parm_isset(unsigned handle) { return handle_ok(handle) && drvmsg::dest_isset(g_dest[handle]); }

bool parm_store_at(unsigned handle, std::size_t off, const void *src, std::size_t len) {
    return handle_ok(handle) && drvmsg::dest_store(g_dest[handle], off, src, len);
}

bool parm_store(unsigned handle, const void *src, std::size_t len) { return parm_store_at(handle, 0, src, len); }

void parm_reset(unsigned handle) {
    if (handle_ok(handle))
        drvmsg::dest_clear(g_dest[handle]);
}

int await_into(int dev, VC_DEVSTRUCT *devp, void *dest, unsigned size, unsigned char *cmd, unsigned char *data,
               int datasz, long waitevt, long errevt) {
    if (dest)
        _vc_setparmdest(devp, dest, size);
    int r = await_cmd(dev, cmd, data, datasz, waitevt, errevt);
    if (dest)
        _vc_clrparmdest(devp);
    return r;
}

}  // namespace vcx

extern "C" {
void _vc_setparmdest(VC_DEVSTRUCT *devp, void *dest, unsigned int size) {
    if (!devp)
        return;
    unsigned h = devp->dv_handle;
    if (vcx::handle_ok(h))
        vcx::drvmsg::dest_set(vcx::g_dest[h], dest, size);
    devp->dv_parmvalp = dest;
}

void _vc_clrparmdest(VC_DEVSTRUCT *devp) {
    if (!devp)
        return;
    vcx::parm_reset(devp->dv_handle);
    devp->dv_parmvalp = nullptr;
}
}
