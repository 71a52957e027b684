// The command header and the reply list of an outbound KV_DRVCMD.
#include <cstring>

#include "kvdrvmsg.h"

namespace kvrn::drvmsg {

void put_header(unsigned char *cmd, int msgtype, int fwident, std::uint32_t handle, int nreplies, int fwproto,
                std::uint32_t tmo_word) {
    // Clears the reply list along with the header, so set_reply must come after put_header; bytes
    // past KV_DRVCMD_SZ keep what they held.
    std::memset(cmd, 0, KV_DRVCMD_SZ);
    put_u32le(cmd, KVD_HANDLE, handle);
    put_u16le(cmd, KVD_MSGTYPE, static_cast<unsigned>(msgtype));
    put_u16le(cmd, KVD_WORD10, 1);
    put_u32le(cmd, KVD_TIMEOUT, tmo_word);
    put_u16le(cmd, KVD_NREPLIES, static_cast<unsigned>(nreplies));
    put_u16le(cmd, KVD_FWPROTO, static_cast<unsigned>(fwproto));
    put_u16le(cmd, KVD_FWIDENT, static_cast<unsigned>(fwident));
}

void set_reply(unsigned char *cmd, int index, int kind, int ident, int word) {
    // Entries lie back to back, so index 2 starts 2 * KVD_REPLY_SZ bytes past KVD_REPLIES; the
    // caller keeps index inside the buffer.
    std::size_t off = KVD_REPLIES + static_cast<std::size_t>(index) * KVD_REPLY_SZ;
    put_u16le(cmd, off + KVD_RL_KIND, static_cast<unsigned>(kind));
    put_u16le(cmd, off + 2, 0);
    put_u16le(cmd, off + KVD_RL_IDENT, static_cast<unsigned>(ident));
    put_u16le(cmd, off + KVD_RL_WORD, static_cast<unsigned>(word));
}

long to_ms(long t, TimeUnit u) {
    // kNoLimit has to stay -1, since scaling would turn it into -1000; 10 in seconds becomes
    // 10000.
    if (t < 0 || u == TimeUnit::ms)
        return t;
    return t * 1000;
}

}  // namespace kvrn::drvmsg
