// Command buffers. Each open device owns three 292-byte buffers (command,
// stop, state) and a user-data buffer for data parts; handle -1, handles
// outside the table and devices without buffers use the process-wide set
// (vc_drvcmd, vc_udata). Buffers are reused for every command: taking one
// clears its first 204 bytes and writes the header; giving it back only traces.
#include "vc_core.h"

namespace {
unsigned char vc_drvcmd[VC_CMDBUF_SZ];
}

namespace vcx {

unsigned char *cmdbuf(unsigned handle, int which) {
    if (!handle_ok(handle))
        return nullptr;
    unsigned char *b = vc_handle[handle].vc_cmdbufs;
    return b ? b + which * VC_CMDBUF_SZ : nullptr;
}

unsigned char *udata(unsigned handle) {
    if (!handle_ok(handle))
        return nullptr;
    return vc_handle[handle].vc_udatap;
}

namespace {
unsigned char *take(int which, int msgtype, int fwident, unsigned handle, int nreplies, int fwproto) {
    unsigned char *b = cmdbuf(handle, which);
    if (!b)
        b = vc_drvcmd;
    drvmsg::put_header(b, msgtype, fwident, handle, nreplies, fwproto);
    return b;
}
}  // namespace

}  // namespace vcx

extern "C" {

unsigned char *vc_getfreecmd(int msgtype, int fwident, unsigned int handle, int nreplies, int fwproto) {
    return vcx::take(0, msgtype, fwident, handle, nreplies, fwproto);
}
unsigned char *vc_getfreestopcmd(int msgtype, int fwident, unsigned int handle, int nreplies, int fwproto) {
    return vcx::take(1, msgtype, fwident, handle, nreplies, fwproto);
}
unsigned char *vc_getfreestatecmd(int msgtype, int fwident, unsigned int handle, int nreplies, int fwproto) {
    return vcx::take(2, msgtype, fwident, handle, nreplies, fwproto);
}

unsigned char *vc_getfreebuf(unsigned int handle) {
    unsigned char *b = vcx::udata(handle);
    return b ? b : vc_udata;
}

int vc_putfreecmd(unsigned char *buf) {
    vcx::tr_internal("vc_putfreecmd(%p)", static_cast<void *>(buf));
    return 0;
}

int vc_putfreebuf(unsigned char *buf) {
    vcx::tr_internal("vc_putfreebuf(%p)", static_cast<void *>(buf));
    return 0;
}

// Reply-list entry index: {kind, 0, identifier, word}.
void vc_setreply(unsigned char *cmd, int index, int kind, int ident, int word) {
    vcx::drvmsg::set_reply(cmd, index, kind, ident, word);
}
}
