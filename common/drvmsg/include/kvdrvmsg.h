// Driver framing shared by the board libraries: the KV_DRVCMD command header,
// the view of an inbound message, bind and unbind, the put with retry, the
// send-and-wait of a synchronous command, the one-message read and the
// bounded reply destination. The library keeps no state: every call takes
// the Context of the library using it.
//
// Use:
//   std::mutex put_lock;                       // one per library
//   kvrn::drvmsg::Context ctx;                 // filled once, refreshed with the stream
//   ctx.strfd = fd; ctx.strid = id; ctx.put_lock = &put_lock;
//   ctx.timeout = 10; ctx.unit = kvrn::drvmsg::TimeUnit::s;
//
//   unsigned char cmd[KV_DRVCMD_BUFSZ];
//   kvrn::drvmsg::put_header(cmd, MT_DRVCMD, MC_OPENCNT, handle, 1, 0);
//   kvrn::drvmsg::set_reply(cmd, 0, RL_KIND, MC_OPENCNT, 0);
//   kvrn::drvmsg::Request r{cmd, KV_DRVCMD_SZ, nullptr, 0, dev, MC_OPENCNT, errevt};
//   EV_EBLK eb;
//   if (kvrn::drvmsg::await(ctx, r, &eb) == 0) ... eb holds the answer's event
//
// Calls:
//   put_header, set_reply     build a command in place
//   make_view, View           read an inbound control part at its offsets
//   bind, unbind_nowait       the bind ioctl and an unbind nobody waits for
//   put                       one putmsg under the put lock, retried by policy
//   wait                      wait for one of two events of a device
//   send_and_wait, await      a command and the wait for its answer
//   read_one                  one message off the stream, oversized ones dropped
//   Dest, dest_*              where a reply may store a requested value
#pragma once

#include <cstddef>
#include <cstdint>
#include <mutex>

#include "kql.h"
#include "kvbytes.h"
#include "kvdrvcmd.h"
#include "kvos.h"

namespace kvrn::drvmsg {

enum class TimeUnit { ms, s };

// Milliseconds of t in unit u; negative values (no limit) pass unchanged.
long to_ms(long t, TimeUnit u);

// How often and how far apart a refused putmsg is tried again.
struct Retry {
    int tries = 100;
    long pause_ms = 100;
};

// Failures a wait records against a device through Context::fault.
enum class Fault { NoMemory, Timeout };

struct Context {
    int strfd = -1;  // the driver stream
    int strid = -1;  // its id with the event runtime
    std::mutex *put_lock = nullptr;  // serialises every write to the stream
    Retry retry;
    long timeout = 10000;  // default wait of a command, in unit
    TimeUnit unit = TimeUnit::ms;
    std::uint32_t bad_handle = KV_BADHANDLE;  // handle of a command bound to no device
    std::uint32_t tmo_word = KVD_TMO_VALUE;  // time-out word of the headers the framing builds
    std::mutex *barrier = nullptr;  // passed (locked, unlocked) before every put (may be null)
    void (*fault)(int dev, Fault f) = nullptr;  // records a wait's failure (may be null)
};

// ---- command header ----

// Clears the first KV_DRVCMD_SZ bytes of cmd and writes the header.
void put_header(unsigned char *cmd, int msgtype, int fwident, std::uint32_t handle, int nreplies, int fwproto,
                std::uint32_t tmo_word = KVD_TMO_VALUE);
// Reply-list entry index: {kind, 0, identifier, word}.
void set_reply(unsigned char *cmd, int index, int kind, int ident, int word);

// ---- inbound message view ----

// A control part of at least KV_DRVCMD_SZ readable bytes (shorter ones are
// zero-padded by make_view) and a bounded data part.
struct View {
    const unsigned char *ctl = nullptr;  // KV_DRVCMD_SZ readable bytes
    const unsigned char *data = nullptr;  // may be null when len is 0
    int len = 0;  // data bytes received (0 when absent)
    unsigned handle() const { return get_u32le(ctl, KVD_HANDLE); }
    unsigned msgtype() const { return get_u16le(ctl, KVD_MSGTYPE); }
    unsigned ident() const { return get_u16le(ctl, KVD_FWIDENT); }
    unsigned proto() const { return get_u16le(ctl, KVD_FWPROTO); }
    unsigned fwerr() const { return get_u16le(ctl, KVD_FWERR); }
    const unsigned char *reply() const { return ctl + KVD_RPY; }
    unsigned reply_u8(std::size_t off) const { return ctl[KVD_RPY + off]; }
    unsigned reply_u16(std::size_t off) const { return get_u16le(ctl, KVD_RPY + off); }
    // Data byte i, or 0 past what was received.
    unsigned byte(int i) const { return (i >= 0 && i < len) ? data[i] : 0u; }
};

// Copies at most KV_DRVCMD_INMAX bytes of ctl into padded (KV_DRVCMD_BUFSZ
// bytes, zeroed first) and views it with data. Null parts or len -1 count as
// empty.
View make_view(const struct strbuf *ctl, const struct strbuf *data, unsigned char *padded);

// ---- bind and unbind ----

// The bind ioctl of name on ctx.strfd through io (left with ic_dp null),
// with the event runtime held meanwhile. The driver handle, or -1 with errno:
// EINVAL name too long, ENOMEM, ENODEV the driver knows no such device, EIO
// a malformed answer, else the ioctl's own. fwerr, when given, receives the
// driver's error code of the answer (0 when none came).
long bind(const Context &ctx, struct strioctl *io, const char *name, unsigned *fwerr = nullptr);
// Sends an unbind of handle without waiting for its answer; putmsg's result.
int unbind_nowait(const Context &ctx, std::uint32_t handle);

// ---- transport ----

struct PutResult {
    int rc;  // putmsg's last result
    int errors;  // refused tries
};

// One putmsg of ctl (and data when datasz != 0) on ctx.strfd under the put
// lock, retried by ctx.retry while refused.
PutResult put(const Context &ctx, const unsigned char *ctl, int ctlsz, const unsigned char *data, int datasz);

// Waits up to timeout_ms (-1 without limit) for waitevt or errevt on dev and
// fills eblk (data over 8 bytes copied to malloc'ed ev_datap). What is left of
// the time, -1 on time-out, -2 on failure (Fault::NoMemory recorded).
long wait(const Context &ctx, int dev, long waitevt, long errevt, long timeout_ms, EV_EBLK *eblk);

// Frees event data longer than 8 bytes that wait copied.
void free_evdata(EV_EBLK *eb);

// Request::timeout values besides a time in the context's unit.
constexpr long kNoLimit = -1;  // wait without limit
constexpr long kDefaultTimeout = -2;  // wait Context::timeout

struct Request {
    const unsigned char *ctl;
    int ctlsz;
    const unsigned char *data;  // null: no data part
    int datasz;
    int dev;  // the device whose events answer
    long waitevt;  // the completion
    long errevt;  // the error event
    long timeout = kDefaultTimeout;  // in ctx.unit, or kNoLimit
    bool arm = true;  // register the match pair before the send
    bool wait = true;  // wait for the answer at all
};

// Sends r and, when r.wait, waits for its answer into eblk (zeroed when no
// wait). 0 when sent and answered in time; -1 on a failed send, a time-out
// (Fault::Timeout recorded) or a failed wait. The caller frees eblk's data.
// put_errors, when given, receives the refused tries of the send.
int send_and_wait(const Context &ctx, const Request &r, EV_EBLK *eblk, int *put_errors = nullptr);

// send_and_wait, then 0 only when the answer is r.waitevt. The event block
// goes to keep when given (its data then freed by the caller with
// free_evdata); without keep, or when the answer is not r.waitevt, its data
// is freed here.
int await(const Context &ctx, const Request &r, EV_EBLK *keep = nullptr, int *put_errors = nullptr);

// ---- inbound read ----

enum class ReadResult { Message, Failed, Dropped };

// Reads one message from fd into ctl and data. A message larger than their
// buffers is read to its end, thrown away and reported as Dropped.
ReadResult read_one(int fd, struct strbuf *ctl, struct strbuf *data);

// ---- reply destination ----

// Where the reply of a waiting command may store a requested value. The
// waiting caller sets it before its command and clears it on every exit; the
// decoder stores only while it is set and never past its size.
struct Dest {
    std::mutex lock;
    void *ptr = nullptr;
    std::size_t size = 0;
};

void dest_set(Dest &d, void *ptr, std::size_t size);
void dest_clear(Dest &d);
bool dest_isset(Dest &d);
// Stores len bytes at offset off, cut at the size; false when no destination is set.
bool dest_store(Dest &d, std::size_t off, const void *src, std::size_t len);
// Reads up to len bytes at offset off into dst, cut at the size; the bytes read.
std::size_t dest_load(Dest &d, std::size_t off, void *dst, std::size_t len);

}  // namespace kvrn::drvmsg
