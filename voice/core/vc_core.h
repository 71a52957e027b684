// Private helpers of the voice library core: wire access, table look-ups,
// event posting and trace lines. Every file of voice/core includes this.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "kvos.h"
#include "kql.h"
#include "tlg.h"
#include "vcxx.h"

namespace vcx {

// ---- little-endian wire access ----
inline void put_u8(unsigned char *p, std::size_t off, unsigned v) { p[off] = static_cast<unsigned char>(v); }
inline void put_u16le(unsigned char *p, std::size_t off, unsigned v) {
    p[off] = static_cast<unsigned char>(v);
    p[off + 1] = static_cast<unsigned char>(v >> 8);
}
inline void put_u32le(unsigned char *p, std::size_t off, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) p[off + i] = static_cast<unsigned char>(v >> (8 * i));
}
inline unsigned get_u8(const unsigned char *p, std::size_t off) { return p[off]; }
inline unsigned get_u16le(const unsigned char *p, std::size_t off) {
    return static_cast<unsigned>(p[off]) | (static_cast<unsigned>(p[off + 1]) << 8);
}
inline std::uint32_t get_u32le(const unsigned char *p, std::size_t off) {
    std::uint32_t v = 0;
    for (int i = 3; i >= 0; --i) v = (v << 8) | p[off + i];
    return v;
}

// ---- inbound message view: a control part of at least KV_DRVCMD_SZ bytes
// (shorter ones are zero-padded by the retriever) and a bounded data part ----
struct Msg {
    const unsigned char *ctl;      // KV_DRVCMD_SZ readable bytes
    const unsigned char *data;     // may be null when len is 0
    int len;                       // data bytes received (0 when absent)
    unsigned handle() const { return get_u32le(ctl, KVD_HANDLE); }
    unsigned msgtype() const { return get_u16le(ctl, KVD_MSGTYPE); }
    unsigned ident() const { return get_u16le(ctl, KVD_FWIDENT); }
    unsigned proto() const { return get_u16le(ctl, KVD_FWPROTO); }
    unsigned fwerr() const { return get_u16le(ctl, KVD_FWERR); }
    const unsigned char *reply() const { return ctl + KVD_RPY; }
    unsigned rcmd() const { return ctl[KVD_RPY + KVR_CMD]; }
    unsigned lstat() const { return ctl[KVD_RPY + KVR_LSTAT]; }
    unsigned rdata() const { return get_u16le(ctl, KVD_RPY + KVR_DATA); }
    unsigned bcnt() const { return get_u16le(ctl, KVD_RPY + KVR_BCNT); }
    unsigned sub() const { return ctl[KVD_RPY + KVR_SUB]; }
    unsigned term() const { return get_u16le(ctl, KVD_RPY + KVR_TERM); }
    // Data byte i, or 0 past what was received.
    unsigned byte(int i) const { return (i >= 0 && i < len) ? data[i] : 0u; }
};

struct Msg make_msg(struct strbuf *ctl, struct strbuf *data, unsigned char *padded);

// ---- device table ----
inline bool handle_ok(unsigned h) { return h < VC_MAX_DEVICES; }
// The bound entry of a driver handle, or null.
VC_HANDLE *bound_entry(unsigned handle);
// The device record of a descriptor's entry, or null (kq_claimdev failing sets errno EINVAL).
VC_DEVSTRUCT *devrec_of(int dev, unsigned *handlep);
VC_EXTATTR *attr_of(VC_DEVSTRUCT *devp);

// Buffers of a device (null when the handle has none).
unsigned char *cmdbuf(unsigned handle, int which);   // 0 command, 1 stop, 2 state
unsigned char *udata(unsigned handle);
void clear_header(unsigned char *cmd, int msgtype, int fwident, unsigned handle, int nreplies, int fwproto);

// putmsg/getmsg of the node layer (streams_calls.cpp).
int str_putmsg(int fd, const struct strbuf *ctl, const struct strbuf *data, int flags);
int str_getmsg(int fd, struct strbuf *ctl, struct strbuf *data, int *flagsp);

// The stream's fd (vc_gblctl).
int stream_fd();

// Reply destination bookkeeping (parmdest.cpp). Every store is bounded by the
// destination's size; false when no destination is set.
bool parm_isset(unsigned handle);
bool parm_store(unsigned handle, const void *src, std::size_t len);
bool parm_store_at(unsigned handle, std::size_t off, const void *src, std::size_t len);
void parm_reset(unsigned handle);

// Post an event on a descriptor.
void post(int ddd, long evt, long len, const void *data, long err);
void post_error(int ddd, const Msg &m, long err, long len = 0, const void *data = nullptr);

// Last error of a device (no-op without a record).
inline void lasterr(int dev, int code) { vc_set_lasterr(dev, code); }

// Frees event data longer than 8 bytes that _vc_sync copied.
void free_evdata(EV_EBLK *eb);

// The driver handle of a descriptor (kq_claimdev), or -1 with errno EINVAL.
int claim(int dev);
// The same, also requiring the device's command buffer `which` (0 command,
// 1 stop, 2 state) and, with need_data, its user-data buffer: -1 with errno
// ENOMEM when one is missing.
int claim_bufs(int dev, int which, bool need_data);

// Sends a command with its data part (none when data is null) on the stream
// and waits, atomically, for waitevt or errevt on dev (timeout in ms, -1 the
// default sync_tmout). 0 when waitevt arrived; -1 on a failed send or wait or
// on the error event. The event block goes to keep when given (the caller then
// frees its data with free_evdata), else its data is freed here.
int await_cmd(int dev, unsigned char *cmd, unsigned char *data, int datasz, long waitevt, long errevt,
              long timeout = -1, EV_EBLK *keep = nullptr);

// Sleep honouring KVRN_TIMESCALE.
void msleep(long ms);

// ---- trace ----
void tr_enter(int dev, const char *fn);
void tr_exit(int dev, const char *fn, long result);
void tr_error(int dev, const char *fmt, ...) __attribute__((format(printf, 2, 3)));
void tr_info(int dev, const char *fmt, ...) __attribute__((format(printf, 2, 3)));
void tr_internal(const char *fmt, ...) __attribute__((format(printf, 1, 2)));

// Debug decoders of headers and firmware blocks (filled by the debug printers).
void dbg_header(const unsigned char *ctl);
void dbg_fwblock(const unsigned char *ctl);

}  // namespace vcx
