// Shared by the reply-decoding files: the context of one reply.
#pragma once

#include "kvnames.h"
#include "vc_core.h"

namespace vcx {

struct Reply {
    Msg m;
    unsigned handle;
    VC_HANDLE *entry;
    VC_DEVSTRUCT *devp;
    VC_EXTATTR *attr;  // may be null
    int ddd;
    void post(long evt, long len = 0, const void *data = nullptr, long err = 0) const {
        vcx::post(ddd, evt, len, data, err);
    }
    void error(long err, long len = 0, const void *data = nullptr) const { post_error(ddd, m, err, len, data); }
    void set_termtype(unsigned t) const {
        if (attr)
            attr->termtype = t;
    }
};

// One row of a decoding table: the key (identifier or kv_cmd) and its handler.
using ReplyFn = void (*)(const Reply &);
using ReplyRow = kvrn::Row<unsigned, ReplyFn>;

// Runs the handler of key's row; false when the table has none.
template <std::size_t N> bool run_row(const ReplyRow (&rows)[N], unsigned key, const Reply &r) {
    const ReplyRow *row = kvrn::find_row(rows, key);
    if (!row)
        return false;
    row->value(r);
    return true;
}

// The attribute record of a reply that stores into the digit buffer, or null
// (traced) when the device has no digit buffer.
VC_EXTATTR *digbuf_attr(const Reply &r, const char *what);

void reply_channel(const Reply &r);  // firmware reply, fw_protocol not 1
void reply_board(const Reply &r);  // firmware reply, fw_protocol 1
void reply_play_done(const Reply &r);
void reply_record_done(const Reply &r);

}  // namespace vcx
