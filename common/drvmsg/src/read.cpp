// The read of one inbound message. A message larger than the caller's
// buffers is read to its end in scratch parts and thrown away, so the next
// read starts at a message boundary.
#include "kvdrvmsg.h"

namespace kvrn::drvmsg {

ReadResult read_one(int fd, struct strbuf *ctl, struct strbuf *data) {
    int flags = 0;
    int rc = fd < 0 ? -1 : ::getmsg(fd, ctl, data, &flags);
    if (rc < 0)
        return ReadResult::Failed;
    if (rc == 0)
        return ReadResult::Message;
    unsigned char scratch[512];
    struct strbuf sc {
        sizeof scratch, 0, reinterpret_cast<char *>(scratch)
    };
    struct strbuf sd {
        sizeof scratch, 0, reinterpret_cast<char *>(scratch)
    };
    int guard = 0;
    while (rc > 0 && guard++ < 1 << 16) {
        int f = 0;
        rc = ::getmsg(fd, (rc & MORECTL) ? &sc : nullptr, (rc & MOREDATA) ? &sd : nullptr, &f);
    }
    return ReadResult::Dropped;
}

}  // namespace kvrn::drvmsg
