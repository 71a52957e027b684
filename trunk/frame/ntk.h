// Inside view of the shared-stream frame: the device table, the per-device
// record with its bounded reply destination, the attribute record, the
// library's framing context and its locks, and the trace helpers.
#pragma once

#include <cstdint>
#include <mutex>
#include <shared_mutex>

#include "kvdrvmsg.h"
#include "kventry.h"
#include "tki_ntk.h"

// The attribute record of a shared-stream device (deposited under key 1).
struct NTK_EXTATTR {
    char *chnamep[32];
    char chname[32][32];
    std::uint32_t ntslots;
    long drvver;
    long feature;
    long irqnum;
    long ioport;
    long lasterr;
    long libver;
    char devname[32];
    long sramaddr;
    long subdevs;
    long tech;
    long devtype;
};

struct NTK_DEVSTRUCT {
    std::uint32_t dv_handle = 0;
    unsigned char *dv_dptr = nullptr;  // conference table of a conferencing board
    kvrn::drvmsg::Dest dv_parm;  // where the awaited reply stores its value
    NTK_EXTATTR *dv_extattr = nullptr;
};

struct NTK_HANDLE {
    int ntk_ddd;
    std::uint32_t ntk_flags;
    NTK_DEVSTRUCT *ntk_devp;
};

extern "C" NTK_HANDLE ntk_handle[TK_MAXDEVS];

namespace tki {

constexpr int kInfoSize = 968;  // device information block

// The framing context of the trunk library: its stream, its put lock and
// the send barrier, one put without retry, waits in seconds.
kvrn::drvmsg::Context &drv();
std::mutex &open_critical();  // g_tki_open_critical
std::mutex &critical();  // g_tki_critical
// Held shared by the decoders while they use a record, exclusively while an
// entry is cleared, so no record is freed under a decoder.
std::shared_mutex &table_lock();

// The record of a bound handle, or null.
NTK_DEVSTRUCT *bound(unsigned handle, int *ddd = nullptr);
// The record of a registered descriptor, or null.
NTK_DEVSTRUCT *devrec(int dev);

// The reply destination of a waiting caller: set before the send, cleared
// on every exit of the call.
class DestGuard {
public:
    DestGuard(NTK_DEVSTRUCT *devp, void *ptr, std::size_t size);
    ~DestGuard();
    DestGuard(const DestGuard &) = delete;
    DestGuard &operator=(const DestGuard &) = delete;

private:
    NTK_DEVSTRUCT *devp_;
};

// A command block, a data buffer and an event block released on scope exit.
struct Msg {
    unsigned char *cmd = nullptr;
    unsigned char *buf = nullptr;
    EV_EBLK eb{};
    Msg() = default;
    Msg(const Msg &) = delete;
    Msg &operator=(const Msg &) = delete;
    ~Msg();
};

// Sends cmd (and datasz bytes of buf) atomically on dev and waits for
// waitevt or the error event; 0 only when waitevt came.
int request(int dev, Msg &m, int datasz, unsigned short waitevt, int timeout = -1);

// Gives a device back to its idle state after its operation failed; the
// device's last error stays the failure's, whatever the idle request meets.
void give_back(int dev, unsigned short idlestate);

// ---- trace lines under the module "libtki.so" ----
const kvrn::Tracer &tracer();  // TkiTlgInit looks it up
void tr_error(int dev, const char *fmt, ...) __attribute__((format(printf, 2, 3)));
void tr_args(int dev, const char *fmt, ...) __attribute__((format(printf, 2, 3)));

// What the entry guard takes from the trunk library.
struct Traits {
    using Result = long;
    static const kvrn::Tracer &tracer() { return tki::tracer(); }
    static void set_lasterr(int dev, int code) { ntk_set_lasterr(dev, code); }
};

// Traces entry and exit of a public function (kventry.h).
using Entry = kvrn::Guard<Traits>;

}  // namespace tki

namespace tki {
// Shared by open and close (called with the open lock held).
void free_record(NTK_DEVSTRUCT *devp);
void clear_entry(unsigned handle);
void teardown_stream_if_idle();
}  // namespace tki
