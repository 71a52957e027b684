// Arbitrary ISDN messages and replies through the trunk library's dispatch
// to the ISDN event and reply decoders, against three open lines (two time
// slots, one in ring mode, and a board line) with calls in progress, unread
// user-user and facility blocks, a pending restart, a waiting incoming-call
// deposit, the adapter's hook and a reply destination that the input sets
// up, and a D-channel trace running on line 0 (to /dev/null) whose reports
// read board memory. Writes to the driver and the generic driver node are
// replaced here, so nothing leaves the process: the node's memory read
// answers every byte as a function of its offset, fails when the report's
// offset has bit 15 set, and the node is missing when it has bit 14.
//
// Input: 7 bytes of set-up, then the control part and the data part.
//   0 bits: 1 destination on line 0, 2 on line 1, 4 on the board line,
//     8 restart pending, 16 closing, 32 incoming-call deposit on line 0,
//     64 the adapter's hook, 128 force the handle to line 0 or 1 (byte 1 bit 7)
//   1 bits 0-1: calls on line 0 (0..3), 2-3 on line 1; 4 unread user-user,
//     5 unread facility, 6 force the handle to the board line, 7 see above
//   2-3 destination size (1..1024)  4 control length (253+: absent)
//   5-6 data length (0xFFFF: absent)
#include <cerrno>
#include <cstdarg>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "../inbound_message.h"

#include "ccbri.h"
#include "isdnlib.h"
#include "kql.h"
#include "kvos.h"
#include "ntk.h"

extern "C" int putmsg(int, const struct strbuf *, const struct strbuf *, int) { return 0; }

namespace {
constexpr int kNodeFd = 1001;
}  // namespace

extern "C" int kv_open(const char *path, int, ...) {
    if (std::strcmp(path, "/dev/d_gn_cnfg") != 0 || (_is_gdbp_ && (static_cast<uint8_t *>(_is_gdbp_)[65] & 0x40))) {
        errno = ENOENT;
        return -1;
    }
    return kNodeFd;
}
extern "C" int kv_close(int) { return 0; }
extern "C" int kv_ioctl(int fd, unsigned long request, ...) {
    va_list ap;
    va_start(ap, request);
    auto *io = va_arg(ap, struct strioctl *);
    va_end(ap);
    if (fd != kNodeFd || request != I_STR || !io || !io->ic_dp || io->ic_len < SRAM_DATA) {
        errno = EINVAL;
        return -1;
    }
    auto *b = reinterpret_cast<uint8_t *>(io->ic_dp);
    uint32_t off = kvrn::get_u32le(b, SRAM_OFFSET), n = kvrn::get_u32le(b, SRAM_COUNT);
    if (off & 0x8000)
        return 5;  // the driver's refusal
    for (uint32_t i = 0; i < n && SRAM_DATA + i < static_cast<uint32_t>(io->ic_len); ++i)
        b[SRAM_DATA + i] = static_cast<uint8_t>((off + i) * 31);
    return 0;
}

namespace {

constexpr unsigned kHandles[3] = {5, 6, 9};
const char *const kNames[3] = {"tkiB1T1", "tkiB1T2", "tkiB1"};

struct World {
    int ddd[3] = {};
    NTK_DEVSTRUCT *devp[3] = {};
    unsigned char dest[1024];
};

int hook(int dev, unsigned int type, int len, void *data, int err) { return _kq_putevt(dev, type, len, data, err); }

World &world() {
    static World *w = [] {
        World *n = new World();
        ntk_gblctl.ntk_fd = 1000;
        ntk_gblctl.ntk_ddd = 1;
        isdn_init();
        for (int i = 0; i < 3; ++i) {
            unsigned h = kHandles[i];
            n->devp[i] = new NTK_DEVSTRUCT();
            n->devp[i]->dv_handle = h;
            n->devp[i]->dv_extattr = static_cast<NTK_EXTATTR *>(std::calloc(1, sizeof(NTK_EXTATTR)));
            n->devp[i]->dv_extattr->devtype = i == 2 ? TK_NTKBD : TK_NTKTS;
            n->ddd[i] = _kq_regdev(static_cast<int>(h));
            _kq_deposit(n->ddd[i], NTK_KEY_EXTATTR, n->devp[i]->dv_extattr);
            _kq_regseterr(n->ddd[i], ntk_set_lasterr);
            ntk_handle[h].ntk_ddd = n->ddd[i];
            ntk_handle[h].ntk_devp = n->devp[i];
            ntk_handle[h].ntk_flags = NTK_BOUND;
            is_insert_dev_handle(n->ddd[i]);
            is_fill_ts_bd(n->ddd[i], const_cast<char *>(kNames[i]));
        }
        insert_bdnet_info(1, n->ddd[2], 0, 7);
        remove_bd_info(n->ddd[2]);
        cc_SetParm(n->ddd[1], RECEIVE_INFO_BUF, 3);
        char file[] = "/dev/null";
        cc_StartTrace(n->ddd[0], file);
        return n;
    }();
    return *w;
}

unsigned u16(const uint8_t *p) { return p[0] | (p[1] << 8); }

// Calls on a line, each with its call id, as an outgoing call has them.
void make_calls(int dev, unsigned n, bool uui, bool nsfc) {
    for (unsigned i = 0; i < n; ++i) {
        int crn = is_get_next_crn(dev);
        CALL_STRUCT_T *cs = is_get_crnp(dev, static_cast<CRN>(crn));
        if (!cs)
            continue;
        is_map_crn2callid(dev, static_cast<CRN>(crn), new_get_next_callid(dev));
        cs->cs_state = static_cast<int>(i) - 1;
        cs->flags[USER2USER_INFO_FLAG] = uui;
        cs->flags[NFACILITY_INFO_FLAG] = nsfc;
    }
}

// Back to the lines' first state: no calls, rotators at the start, no frames.
void reset(World &w) {
    for (int i = 0; i < 3; ++i) {
        int dev = w.ddd[i];
        kvrn::drvmsg::dest_clear(w.devp[i]->dv_parm);
        is_clean_restart(dev);
        LD_CC_INFO_T *r = is_get_infop(dev);
        r->restart = 0;
        r->lc_callid_rotator = 0;
        L2_BLK b;
        while (cc_GetFrame(dev, &b) == 0) {
        }
    }
    cc_WorkingUnderUC(nullptr);
    // A last report ended the trace: a new one runs for the next input.
    if (_is_trace_fh_ == -1) {
        cc_StopTrace(w.ddd[0]);
        char file[] = "/dev/null";
        cc_StartTrace(w.ddd[0], file);
    }
    while (kq_waitevt(0) != -1)
        _kq_remevt();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size < 7)
        return 0;
    World &w = world();
    uint8_t f0 = data[0];
    uint8_t f1 = data[1];
    make_calls(w.ddd[0], f1 & 3, f1 & 16, f1 & 32);
    make_calls(w.ddd[1], (f1 >> 2) & 3, f1 & 16, f1 & 32);
    size_t destsz = 1 + u16(data + 2) % sizeof w.dest;
    for (int i = 0; i < 3; ++i)
        if (f0 & (1 << i))
            kvrn::drvmsg::dest_set(w.devp[i]->dv_parm, w.dest, destsz);
    for (int i = 0; i < 3; ++i)
        is_get_infop(w.ddd[i])->restart = static_cast<unsigned char>((f0 & 8 ? 1 : 0) | (f0 & 16 ? 2 : 0));
    static CALL_STRUCT_T *waiting = nullptr;
    if (f0 & 32) {
        int crn = is_get_next_crn(w.ddd[0]);
        waiting = is_get_crnp(w.ddd[0], static_cast<CRN>(crn));
        if (waiting)
            _kq_deposit(w.ddd[0], KQ_KEY_CALLSTRUCT, waiting);
    }
    if (f0 & 64)
        cc_WorkingUnderUC(hook);

    InboundMessage m(data + 7, size - 7, data[4], u16(data + 5), NTK_BUFSZ);
    if (f0 & 128)
        m.set_handle(kHandles[(f1 & 128) ? 1 : 0]);
    else if (f1 & 64)
        m.set_handle(kHandles[2]);
    m.parts(NTK_BUFSZ);
    _ntk_dispatch(ntk_gblctl.ntk_ddd, &m.c, &m.d);
    reset(w);
    return 0;
}
