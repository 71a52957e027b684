// The view of an inbound message: its control part copied into a zero-padded
// buffer, so every fixed offset can be read whatever length arrived.
#include <cstring>

#include "kvdrvmsg.h"

namespace kvrn::drvmsg {

View make_view(const struct strbuf *ctl, const struct strbuf *data, unsigned char *padded) {
    std::memset(padded, 0, KV_DRVCMD_BUFSZ);
    int n = ctl && ctl->len > 0 ? ctl->len : 0;
    if (n > KV_DRVCMD_INMAX)
        n = KV_DRVCMD_INMAX;
    if (n > 0)
        std::memcpy(padded, ctl->buf, static_cast<std::size_t>(n));
    View v;
    v.ctl = padded;
    v.len = (data && data->len > 0) ? data->len : 0;
    v.data = v.len ? reinterpret_cast<const unsigned char *>(data->buf) : nullptr;
    return v;
}

}  // namespace kvrn::drvmsg
