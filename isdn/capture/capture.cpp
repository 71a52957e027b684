// D-channel trace capture: cc_StartTrace creates the trace file, writes its
// start-time header and switches the board's trace on; each report of the
// board is read out of board memory and appended; cc_StopTrace switches the
// trace off and the board's last report closes the file. One trace runs per
// process, guarded by one lock, from the start until that last report.
#include <cerrno>
#include <cstdlib>
#include <ctime>
#include <fcntl.h>
#include <unistd.h>

#include "capture.h"
#include "ccbri.h"
#include "kql.h"

extern "C" {
int _is_trace_fh_ = -1;
int _is_trace_devhdl_ = 0;
void *_is_gdbp_ = nullptr;
}

namespace isdn {

namespace {

constexpr std::size_t kHeaderSize = 10;

std::mutex &trace_lock() {
    static std::mutex m;
    return m;
}
unsigned char trace_onoff_flag = 0;

// Writes all n bytes; false on a failed write.
bool write_all(int fd, const unsigned char *p, std::size_t n) {
    while (n > 0) {
        ssize_t w = ::write(fd, p, n);
        if (w < 0 && errno == EINTR)
            continue;
        if (w <= 0)
            return false;
        p += w;
        n -= static_cast<std::size_t>(w);
    }
    return true;
}

// The 10-byte header: the start time in seconds and milliseconds, minutes
// west of UTC and the daylight-saving flag of the local zone.
void start_header(unsigned char *h) {
    timespec ts{};
    clock_gettime(CLOCK_REALTIME, &ts);
    tm local{};
    localtime_r(&ts.tv_sec, &local);
    kvrn::put_u32le(h, 0, static_cast<std::uint32_t>(ts.tv_sec));
    kvrn::put_u16le(h, 4, static_cast<std::uint16_t>(ts.tv_nsec / 1000000));
    kvrn::put_u16le(h, 6, static_cast<std::uint16_t>(static_cast<std::int16_t>(-local.tm_gmtoff / 60)));
    kvrn::put_u16le(h, 8, static_cast<std::uint16_t>(local.tm_isdst > 0 ? 1 : 0));
}

// Closes the file and frees the block of the trace (lock held).
void end_trace() {
    if (_is_trace_fh_ != -1)
        ::close(_is_trace_fh_);
    {
        Hold h;
        std::free(_is_gdbp_);
    }
    _is_trace_fh_ = -1;
    _is_gdbp_ = nullptr;
    _is_trace_devhdl_ = 0;
}

// The checks both calls make before they send: the interface id, the
// driver handle and the line record; the handle, or -1 with the error set.
int trace_target(Traced &t, bool einval) {
    if (ifc_of(t.dev()) == 0xFFFF) {
        t.fail(kBadIfc, "ifc_id == -1");
        return -1;
    }
    int h = kq_claimdev(t.dev());
    if (h == -1) {
        if (einval)
            errno = EINVAL;
        t.fail(kSystem, "hand == -1");
        return -1;
    }
    if (!is_get_infop(t.dev())) {
        t.fail(kSystem, "ldp == NULL");
        return -1;
    }
    return h;
}

// Sends the switch command (no data, no reply awaited); 0 or -1 with the
// error set.
int send_switch(Traced &t, int h, bool on) {
    tki::Msg m;
    m.cmd = ntk_getfreecmd(MT_FWCMD, KQ_DEVSEND, static_cast<unsigned short>(h), 0, 1);
    m.buf = ntk_getfreebuf();
    if (!m.cmd || !m.buf) {
        errno = ENOMEM;
        return t.fail(kNoMem, "no memory for the command");
    }
    put_hdr(m.cmd, ifc_of(t.dev()), on ? 1 : 0, 0, ISDN_TRACE, 0);
    if (ntk_send2drvr(ntk_gblctl.ntk_fd, m.cmd, NTK_CMDSZ, nullptr, 0) == -1) {
        cc_seterror(static_cast<int>(ntk_lasterr(t.dev())));
        trace_error(t.dev(), 0, t.fn(), "ntk_send2drvr failed");
        return -1;
    }
    return 0;
}

}  // namespace

void trace_report(int dev, const In &m) {
    std::lock_guard<std::mutex> g(trace_lock());
    auto *blk = static_cast<unsigned char *>(_is_gdbp_);
    if (_is_trace_fh_ == -1 || !blk) {
        trace(g_IsdnTlgInformationLabel, dev, 0, "is_trace_report", "no trace file open: report ignored");
        return;
    }
    bool last = m.hdr[kHdrCallid] != 0;
    std::uint32_t len = kvrn::get_u16le(m.data, 1);
    std::uint32_t off = kvrn::get_u16le(m.data, 3);
    // The block holds 8192 bytes after its header: a longer report reads that many.
    if (len > SRAM_DATA_MAX)
        len = SRAM_DATA_MAX;
    kvrn::put_u32le(blk, SRAM_OFFSET, off);
    kvrn::put_u32le(blk, SRAM_COUNT, len);
    char memname[] = "sram";
    if (is_debug(memname, blk, SRAM_READ_BLK_SZ) != 0) {
        trace_error(dev, 0, "is_trace_report", "is_debug failed, gn_errno %d", gn_errno);
        isdntk_set_lasterr(dev, E_ISTRACEINFO);
        EvtData ed;
        ed.kind(1);
        ed.crn(0xFFFFFFFFu);
        ed.handle(dev);
        ed.cause(E_ISTRACEINFO);
        post(dev, CCEV_TASKFAIL, E_ISTRACEINFO, ed);
    } else if (!write_all(_is_trace_fh_, blk + SRAM_DATA, len)) {
        trace_error(dev, 0, "is_trace_report", "write to the trace file failed, errno %d", errno);
    }
    if (last)
        end_trace();
}

}  // namespace isdn

using namespace isdn;

extern "C" {

int cc_StartTrace(int linedev, char *filename) {
    Traced t(linedev, 0, "cc_StartTrace");
    std::lock_guard<std::mutex> g(trace_lock());
    // A stopped trace whose last report has not come keeps its file open.
    if (trace_onoff_flag == 1 || _is_trace_fh_ != -1)
        return t.fail(E_ISTRACEON, "trace already active");
    if (!filename)
        return t.fail(kNullPtr, "filename == NULL");
    int h = trace_target(t, false);
    if (h == -1)
        return -1;
    int fd = ::open(filename, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd == -1)
        return t.fail(E_ISOPENFILE, "cannot create the trace file");
    _is_trace_fh_ = fd;
    _is_trace_devhdl_ = linedev;
    unsigned char hdr[kHeaderSize];
    start_header(hdr);
    if (!write_all(fd, hdr, sizeof hdr)) {
        end_trace();
        return t.fail(E_ISOPENFILE, "cannot write the trace header");
    }
    {
        Hold hold;
        _is_gdbp_ = std::calloc(1, SRAM_READ_BLK_SZ);
    }
    auto *blk = static_cast<unsigned char *>(_is_gdbp_);
    if (!blk) {
        end_trace();
        return t.fail(kNoMem, "no memory for the read block");
    }
    const char *name = ATDV_NAMEP(linedev);
    if (name && name != AT_FAILUREP)
        std::memcpy(blk + SRAM_DEVNAME, name, strnlen(name, 31));
    kvrn::put_u32le(blk, SRAM_ONE, 1);
    if (send_switch(t, h, true) != 0) {
        end_trace();
        return t.ret(-1);
    }
    trace_onoff_flag = 1;
    return t.ret(0);
}

int cc_StopTrace(int linedev) {
    Traced t(linedev, 0, "cc_StopTrace");
    std::lock_guard<std::mutex> g(trace_lock());
    if (trace_onoff_flag != 1)
        return t.fail(E_ISTRACEON, "trace not active");
    int h = trace_target(t, true);
    if (h == -1)
        return -1;
    if (send_switch(t, h, false) != 0)
        return t.ret(-1);
    trace_onoff_flag = 0;
    return t.ret(0);
}
}
