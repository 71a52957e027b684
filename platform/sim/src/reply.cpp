// The reply rule: answers echo the command's header and its eight command
// bytes, and mark the reply-list entry that matched with bit 0x01 of its kind.
#include "kvsim_reply.h"

#include <algorithm>

namespace kvsim {

namespace {
Bytes base_of(const Msg &cmd) {
    Bytes b = cmd.ctl ? *cmd.ctl : Bytes{};
    if (b.size() < kCtlSize)
        b.resize(kCtlSize, 0);
    return b;
}
}  // namespace

Bytes build_reply(const Msg &cmd, uint16_t ident, const Bytes &reply_area, int match_id) {
    Bytes b = base_of(cmd);
    uint16_t id = ident ? ident : get_u16le(b, kOffIdent);
    put_u16le(b, kOffMsgType, MT_REPLY);
    put_u16le(b, kOffIdent, id);
    put_u16le(b, kOffErrcode, 0);
    std::fill(b.begin() + kOffReply, b.begin() + kOffReply + kReplySize, 0);
    put_bytes(b, kOffReply, reply_area.data(), std::min(reply_area.size(), kReplySize));
    int want = match_id;
    if (want < 0)
        want = (cmd.msg_type() == MT_FWCMD && !reply_area.empty()) ? reply_area[0] : id;
    size_t n = std::min<size_t>(get_u16le(b, kOffNReplies), kMaxReplyEntries);
    for (size_t i = 0; i < n; ++i) {
        size_t off = kOffReplyList + i * kReplyEntrySize;
        if (get_u16le(b, off + 4) == static_cast<uint16_t>(want)) {
            put_u16le(b, off, static_cast<uint16_t>(get_u16le(b, off) | 0x01));
            break;
        }
    }
    return b;
}

Bytes build_error(const Msg &cmd, uint16_t code) {
    Bytes b = base_of(cmd);
    put_u16le(b, kOffErrcode, code);
    return b;
}

}  // namespace kvsim
