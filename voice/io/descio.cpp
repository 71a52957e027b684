// Reading, writing and seeking a WAVE file's descriptor through the I/O
// functions the play or record set-up chose for the device; the system calls
// serve every entry while none was chosen.
#include <unistd.h>

#include "iott.h"

namespace {
const VC_UIO *chosen_uio(const VC_EXTATTR *attr, const VC_IOTT *iotp) {
    if (!(iotp->io_type & IO_USERIO) || !attr)
        return nullptr;
    return attr->lpCurrentIOFunctions;
}
}  // namespace

extern "C" {

long _Vc_lseek(VC_EXTATTR *attr, VC_IOTT *iotp, long offset, int whence) {
    const VC_UIO *u = chosen_uio(attr, iotp);
    if (u && u->u_seek)
        return u->u_seek(iotp->io_fhandle, offset, whence);
    return static_cast<long>(lseek(iotp->io_fhandle, offset, whence));
}

int _Vc_read(VC_EXTATTR *attr, VC_IOTT *iotp, void *buf, int size, long offset) {
    if (_Vc_lseek(attr, iotp, offset, SEEK_SET) == -1)
        return -1;
    const VC_UIO *u = chosen_uio(attr, iotp);
    if (u && u->u_read)
        return u->u_read(iotp->io_fhandle, static_cast<char *>(buf), static_cast<unsigned>(size));
    return static_cast<int>(read(iotp->io_fhandle, buf, static_cast<std::size_t>(size)));
}

int _Vc_write(VC_EXTATTR *attr, VC_IOTT *iotp, void *buf, int size) {
    const VC_UIO *u = chosen_uio(attr, iotp);
    if (u && u->u_write)
        return u->u_write(iotp->io_fhandle, static_cast<char *>(buf), static_cast<unsigned>(size));
    return static_cast<int>(write(iotp->io_fhandle, buf, static_cast<std::size_t>(size)));
}
}
