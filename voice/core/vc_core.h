// Private helpers of the voice library core: wire access, table look-ups,
// event posting and trace lines. Every file of voice/core includes this.
#pragma once

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "kvbytes.h"
#include "kvdrvmsg.h"
#include "kventry.h"
#include "kvos.h"
#include "kql.h"
#include "tlg.h"
#include "trace.h"
#include "vcxx_internal.h"

namespace vcx {

// ---- wire access and the inbound message view (common/drvmsg) ----
using kvrn::get_u16le;
using kvrn::get_u32le;
using kvrn::get_u8;
using kvrn::put_u16le;
using kvrn::put_u32le;
using kvrn::put_u8;
namespace drvmsg = kvrn::drvmsg;

static_assert(VC_CMDBUF_SZ == KV_DRVCMD_BUFSZ, "a command buffer holds one inbound control part");

// An inbound message with the fields of the voice reply record.
struct Msg : drvmsg::View {
    unsigned rcmd() const { return reply_u8(KVR_CMD); }
    unsigned lstat() const { return reply_u8(KVR_LSTAT); }
    unsigned rdata() const { return reply_u16(KVR_DATA); }
    unsigned bcnt() const { return reply_u16(KVR_BCNT); }
    unsigned sub() const { return reply_u8(KVR_SUB); }
    unsigned term() const { return reply_u16(KVR_TERM); }
};

// The library's framing context: its stream (from vc_gblctl), put lock,
// retry policy and default wait (sync_tmout, in ms), refreshed on each call.
const drvmsg::Context &drv();

// The view of an inbound message; padded holds VC_CMDBUF_SZ bytes.
inline Msg make_msg(struct strbuf *ctl, struct strbuf *data, unsigned char *padded) {
    return Msg{drvmsg::make_view(ctl, data, padded)};
}

// ---- device table ----
inline bool handle_ok(unsigned h) { return h < VC_MAX_DEVICES; }
// The bound entry of a driver handle, or null.
VC_HANDLE *bound_entry(unsigned handle);
// The device record of a descriptor's entry, or null (kq_claimdev failing sets errno EINVAL).
VC_DEVSTRUCT *devrec_of(int dev, unsigned *handlep);
VC_EXTATTR *attr_of(VC_DEVSTRUCT *devp);

// Buffers of a device (null when the handle has none).
unsigned char *cmdbuf(unsigned handle, int which);  // 0 command, 1 stop, 2 state
unsigned char *udata(unsigned handle);

// The stream's fd (vc_gblctl).
int stream_fd();

// Reply destination bookkeeping (parmdest.cpp). Every store is bounded by the
// destination's size; false when no destination is set.
bool parm_isset(unsigned handle);
bool parm_store(unsigned handle, const void *src, std::size_t len);
bool parm_store_at(unsigned handle, std::size_t off, const void *src, std::size_t len);
void parm_reset(unsigned handle);

// Long operations in progress (running.cpp). op_begin marks the operation a
// device starts, before its command goes out: errevt and the done events
// (-1 for none) end it. op_end unmarks it on its failure exit; post() unmarks
// it through op_seen as the first ending event goes out. When the driver has
// hung up the stream (stream_hung_up), end_running_ops ends every marked
// operation with its error event, code EVC_SYSTEM.
void op_begin(int ddd, long errevt, long done1, long done2 = -1, long done3 = -1);
void op_end(int ddd);
void op_seen(int ddd, long evt);
bool stream_hung_up();
void end_running_ops();

// Post an event on a descriptor.
void post(int ddd, long evt, long len, const void *data, long err);
void post_error(int ddd, const Msg &m, long err, long len = 0, const void *data = nullptr);

// The send state (VC_SEND_IDLE, VC_SENDING, VC_SEND_LAST) and the receive
// state (VC_RCV_IDLE, VC_RECEIVING, VC_RCV_LAST) of a device's dv_flags; the
// other bits stay. Each change is traced with the old and the new state.
void set_send_state(VC_DEVSTRUCT *devp, unsigned state);
void set_rcv_state(VC_DEVSTRUCT *devp, unsigned state);

// Last error of a device (no-op without a record).
inline void lasterr(int dev, int code) { vc_set_lasterr(dev, code); }

// Gives a channel back (the idle request) after its operation failed: the
// operation is no longer running (op_end), and the device's last error stays
// the failure's, whatever the request meets.
void give_back(int dev);

// Frees event data longer than 8 bytes that _vc_sync copied.
using drvmsg::free_evdata;

// The driver handle of a descriptor (kq_claimdev), or -1 with errno EINVAL.
int claim(int dev);
// The same, also requiring the device's command buffer `which` (0 command,
// 1 stop, 2 state) and, with need_data, its user-data buffer: -1 with errno
// ENOMEM when one is missing.
int claim_bufs(int dev, int which, bool need_data);

// Sends a command with its data part (none when data is null) on the stream
// and waits, atomically, for waitevt or errevt on dev (timeout_ms, -1 the
// default sync_tmout). 0 when waitevt arrived; -1 on a failed send or wait or
// on the error event. The event block goes to keep when given (the caller then
// frees its data with free_evdata), else its data is freed here.
int await_cmd(int dev, unsigned char *cmd, unsigned char *data, int datasz, long waitevt, long errevt,
              long timeout_ms = -1, EV_EBLK *keep = nullptr);

// await_cmd with dest (size bytes) as the device's reply destination while
// the call waits, withdrawn on every exit, so an answer that comes after the
// call gave up writes nothing. dest null: a plain await_cmd.
int await_into(int dev, VC_DEVSTRUCT *devp, void *dest, unsigned size, unsigned char *cmd, unsigned char *data,
               int datasz, long waitevt, long errevt);

// Traces the refused tries of a put; after_send also gives a command's
// buffers back (data null: no data buffer).
void trace_refusals(int put_errors);
void after_send(int put_errors, unsigned char *ctl, unsigned char *data);

// Sleep honouring KVRN_TIMESCALE.
void msleep(long duration_ms);

// What the entry guard takes from the voice library.
struct Traits {
    using Result = int;
    using Record = VC_DEVSTRUCT;
    static constexpr int kClaimError = EVC_SYSTEM;
    static const kvrn::Tracer &tracer() { return vcx::tracer(); }
    static void set_lasterr(int dev, int code) { vc_set_lasterr(dev, code); }
    static bool second_generation(int dev) { return _vc_isqn5(dev); }
    static Record *record(int dev, unsigned *handlep) { return devrec_of(dev, handlep); }
};

// The frame of an entry point (kventry.h): claim() gives the device record
// or fails with EVC_SYSTEM.
using EntryGuard = kvrn::Guard<Traits>;

// The record of the channel an entry point works on: a device that is no
// channel fails with EVC_BADPARM; otherwise the last error is preset to
// EVC_SYSTEM and the record claimed, its driver handle in *handlep. Null
// when the call failed (the guard holds -1).
inline VC_DEVSTRUCT *chan_record(EntryGuard &g, int dev, unsigned *handlep) {
    if (!is_chan(dev)) {
        g.fail(EVC_BADPARM);
        return nullptr;
    }
    vc_set_lasterr(dev, EVC_SYSTEM);
    return g.claim(handlep);
}

// Debug decoders of headers and firmware blocks (filled by the debug printers).
void dbg_header(const unsigned char *ctl);
void dbg_fwblock(const unsigned char *ctl);

// The board form of the call-progress parameters (FW_CAP): FW_CAP_SZ bytes
// at fwcapp filled from *capp, field by field (voice/media/dial.cpp).
constexpr int FW_CAP_SZ = 103;
void camove(const VC_CAP *capp, unsigned char *fwcapp);

}  // namespace vcx
