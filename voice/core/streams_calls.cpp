// putmsg and getmsg of the node layer. The C library exports stubs of the
// same names that fail with ENOSYS; the node layer versions its symbols, so
// the references made here bind to its definitions whatever the load order.
#include "vc_core.h"

namespace vcx {

int str_putmsg(int fd, const struct strbuf *ctl, const struct strbuf *data, int flags) {
    return ::putmsg(fd, ctl, data, flags);
}

int str_getmsg(int fd, struct strbuf *ctl, struct strbuf *data, int *flagsp) {
    return ::getmsg(fd, ctl, data, flagsp);
}

}  // namespace vcx
