// Transfer-buffer sets: the process chooses one row of the table once (the
// sizes of the user-data buffers, of the largest inbound data part and of the
// play data per message); the row's eight bulk words are what the driver
// keeps per channel. The choice is made once, under a lock; a failing
// allocation of the shared buffer fails the choice (ENOMEM) and leaves it
// open for a later try.
#include <cerrno>
#include <cstdlib>
#include <mutex>

#include "vc_core.h"
#include "vc_open.h"

extern "C" {
const unsigned int _vc_xfrbuf_data[MAX_NUMBUFS][VC_XFR_WORDS] = {
    {4096, 4096, 4096, 0x40002000, 0x10000800, 0x80008000, 0x10001000, 0x10001000, 0, 0, 0},
    {8192, 8192, 8192, 0x40002000, 0x20000800, 0x80008000, 0x10001000, 0x10001000, 0, 0, 0},
    {16384, 16384, 16384, 0x00000000, 0x40000000, 0x80008000, 0x00001000, 0x10001000, 0, 0, 0},
    {32768, 32768, 32768, 0x40002000, 0x80000800, 0x80008000, 0x10004000, 0x20002000, 0, 0, 0},
    {2048, 2048, 2048, 0x40000000, 0x08000800, 0x80008000, 0x08000800, 0x08000000, 0, 0, 0},
    {1024, 1024, 1024, 0x40000000, 0x04000400, 0x80008000, 0x04000400, 0x04000000, 0, 0, 0},
    {1536, 1536, 1536, 0x40000000, 0x06000600, 0x80008000, 0x06000600, 0x06000000, 0, 0, 0},
};
unsigned int _vc_max_udata_sz = 0;
unsigned int _vc_max_databuf_sz = 0;
unsigned int _vc_playbuf_sz = 0;
unsigned int _vc_bulkprm_dflt = 2;
unsigned char *vc_udata = nullptr;
}

namespace {
std::mutex g_xfer_lock;
bool g_xfer_chosen = false;  // guarded by g_xfer_lock

constexpr int kDefaultSet = 2;

// Allocates the user-data buffer and sets the three sizes; bulk is the row
// whose bulk words the driver keeps.
int choose_sizes_locked(unsigned udata, unsigned databuf, unsigned play, int bulk) {
    unsigned char *buf = static_cast<unsigned char *>(std::calloc(1, udata));
    if (!buf) {
        vcx::tr_error(0, "_vc_setxferbufsz(): cannot allocate memory");
        errno = ENOMEM;
        return -1;
    }
    vc_udata = buf;
    _vc_max_udata_sz = udata;
    _vc_max_databuf_sz = databuf;
    _vc_playbuf_sz = play;
    _vc_bulkprm_dflt = static_cast<unsigned>(bulk);
    g_xfer_chosen = true;
    return 0;
}

int choose_locked(int bufnum) {
    return choose_sizes_locked(_vc_xfrbuf_data[bufnum][0], _vc_xfrbuf_data[bufnum][1], _vc_xfrbuf_data[bufnum][2],
                               bufnum);
}

// The bulk-parameter exchange of a device: sends the 32 words of a row and
// awaits 0x1007.
int send_bulk_words(unsigned handle, int ddd, int bufnum) {
    unsigned char *cmd = vcx::cmdbuf(handle, 0);
    unsigned char *data = vcx::udata(handle);
    if (!cmd || !data) {
        errno = ENOMEM;
        return -1;
    }
    cmd = vc_getfreecmd(MT_DRVCMD, MC_SETBULKPRM, handle, 1, 0);
    vc_setreply(cmd, 0, RL_KIND, MC_SETBULKPRM, 0);
    for (int i = 0; i < 8; ++i)
        vcx::put_u32le(data, static_cast<std::size_t>(4 * i), _vc_xfrbuf_data[bufnum][3 + i]);
    return vcx::await_cmd(ddd, cmd, data, VC_BULKPRM_SZ, MC_SETBULKPRM, vc_error_type(cmd));
}
}  // namespace

namespace vcx {
int ensure_xferbufs() {
    std::lock_guard<std::mutex> g(g_xfer_lock);
    if (g_xfer_chosen)
        return 0;
    return choose_locked(kDefaultSet);
}
}  // namespace vcx

extern "C" {

int _vc_setxferbufsz(int bufnum) {
    vcx::EntryGuard trace(0, "_vc_setxferbufsz");
    int r;
    if (bufnum < 0 || bufnum >= MAX_NUMBUFS) {
        errno = EINVAL;
        r = -1;
    } else {
        std::lock_guard<std::mutex> g(g_xfer_lock);
        if (g_xfer_chosen) {
            errno = EINVAL;
            r = -1;
        } else {
            r = choose_locked(bufnum);
        }
    }
    return trace.ret(r);
}

// The 512-byte choice of the echo-canceller library: all three sizes 512,
// made under the same lock and with the same buffer as a row's choice; the
// driver keeps the default row's bulk words.
int _vc_setxferbuf512(void) {
    vcx::EntryGuard trace(0, "_vc_setxferbuf512");
    std::lock_guard<std::mutex> g(g_xfer_lock);
    if (g_xfer_chosen) {
        errno = EINVAL;
        return trace.ret(-1);
    }
    return trace.ret(choose_sizes_locked(512, 512, 512, static_cast<int>(_vc_bulkprm_dflt)));
}

void _vc_cp_blkprms(unsigned int *bpp, int bufnum) {
    for (int i = 0; i < 8; ++i)
        bpp[i] = _vc_xfrbuf_data[bufnum][3 + i];
}

int vc_setbulkparm(unsigned short handle) {
    vcx::EntryGuard g(0, "vc_setbulkparm");
    int ddd = vcx::handle_ok(handle) ? vc_handle[handle].vc_ddd : -1;
    g.exit_dev(ddd);
    return g.ret(send_bulk_words(handle, ddd, static_cast<int>(_vc_bulkprm_dflt)));
}

int vc_getbulkparm(unsigned short handle) {
    vcx::EntryGuard g(0, "vc_getbulkparm");
    VC_HANDLE *e = vcx::bound_entry(handle);
    unsigned char *cmd = vcx::cmdbuf(handle, 0);
    unsigned char *data = vcx::udata(handle);
    if (!e || !cmd || !data) {
        errno = ENOMEM;
        return g.fail();
    }
    int ddd = e->vc_ddd;
    g.exit_dev(ddd);
    unsigned char words[VC_BULKPRM_SZ];
    _vc_setparmdest(e->vc_devp, words, sizeof words);
    cmd = vc_getfreecmd(MT_DRVCMD, MC_GETBULKPRM, handle, 1, 0);
    vc_setreply(cmd, 0, RL_KIND, MC_GETBULKPRM, 0);
    int r = vcx::await_cmd(ddd, cmd, data, VC_BULKPRM_SZ, MC_GETBULKPRM, vc_error_type(cmd));
    _vc_clrparmdest(e->vc_devp);
    return g.ret(r);
}

int vc_setchxfercnt(int chdev, int bufnum) {
    vcx::EntryGuard g(chdev, "vc_setchxfercnt");
    if (g.forward(QN5_vc_setchxfercnt, bufnum))
        return g.result();
    vc_set_lasterr(chdev, EVC_SYSTEM);
    int r = -1;
    int handle = -1;
    if (bufnum < 0 || bufnum >= MAX_NUMBUFS || !is_chan(chdev)) {
        vc_set_lasterr(chdev, EVC_BADPARM);
    } else if ((handle = vcx::claim(chdev)) == -1) {
    } else if (send_bulk_words(static_cast<unsigned>(handle), chdev, bufnum) == 0) {
        // Play data per message never exceeds the user-data buffers that hold it.
        unsigned play = _vc_xfrbuf_data[bufnum][2];
        _vc_playbuf_sz = play < _vc_max_udata_sz ? play : _vc_max_udata_sz;
        vc_set_lasterr(chdev, 0);
        r = 0;
    }
    return g.ret(r);
}
}
