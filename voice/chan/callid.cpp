// Caller ID of an analog channel: the board's read-parameter answer for one
// kind of caller-ID information (the caller's number, the whole message or
// another type), out-of-area and private answers reported through the last
// error, and the wait for rings that brought caller-ID data.
#include <cerrno>

#include "fwcodes.h"
#include "vc_core.h"
#include "vcxx_chan.h"

namespace {

constexpr int kParmReply = 0x13;
constexpr uint16_t kCallerIdParm = 0x1001;
constexpr int kCount = 4;  // signed count of caller-ID bytes
constexpr int kBytes = 5;
constexpr unsigned char kCidCame = 0x1;

// The single letter of an out-of-area or private answer, as a last error.
int letter_code(unsigned char c) {
    if (c == 'O' || c == 'o')
        return EVC_CLIDOOA;
    if (c == 'P' || c == 'p')
        return EVC_CLIDBLK;
    return 0;
}

}  // namespace

extern "C" {

int vc_gtextcallid(int chdev, int infotype, unsigned char *bufp) {
    vcx::EntryGuard g(chdev, "vc_gtextcallid");
    if (g.forward(QN5_vc_gtextcallid, infotype, bufp))
        return g.result();
    unsigned char area[VC_CLIDAREA_SZ] = {};
    if (ATVC_STATE(chdev) != CS_IDLE) {
        // Reported through the trace facility: no file of a fixed name is written.
        vcx::linef(false, chdev, vcx::Lbl::Error, "1:vc_gtextcallid: state = EVC_BUSY; ");
        return g.fail(EVC_BUSY);
    }
    if (!bufp)
        return g.fail(EVC_BADPARM);
    unsigned h = 0;
    VC_DEVSTRUCT *devp = vcx::devrec_of(chdev, &h);
    if (!devp)
        return g.fail(EVC_SYSTEM);
    vc_set_lasterr(chdev, EVC_SYSTEM);
    if (!vcx::cmdbuf(h, 0) || !vcx::udata(h)) {
        errno = ENOMEM;
        return g.fail();
    }
    unsigned char *cmd = vc_getfreecmd(MT_FWCMD, MC_CHCMD, h, 1, 0);
    vc_setreply(cmd, 0, RL_KIND, kParmReply, 0);
    cmd[KVD_CMD] = vcx::CMD_GETPARM;
    vcx::put_u16le(cmd, KVD_CMD + 1, 1);
    unsigned char *data = vcx::udata(h);
    vcx::put_u16le(data, 0, kCallerIdParm);
    vcx::put_u16le(data, 2, static_cast<uint16_t>(infotype));
    if (vcx::await_into(chdev, devp, area, sizeof area, cmd, data, 4, vcx::KV_GETPARM, vc_error_type(cmd)) != 0)
        return g.fail();
    int n = static_cast<signed char>(area[kCount]);
    // No data, or a negative count that has no bytes to give: the buffer is
    // left as it is.
    if (n <= 0)
        return g.fail(EVC_CLIDINFO);
    int r = 0;
    int len;
    if (infotype == CLIDINFO_GENERAL) {
        bufp[0] = area[kBytes];
        bufp[1] = static_cast<unsigned char>(n - 1);
        std::memcpy(bufp + 2, area + kBytes + 1, static_cast<std::size_t>(n - 1));
        len = n + 1;
    } else {
        std::memcpy(bufp, area + kBytes, static_cast<std::size_t>(n));
        len = n;
        if (n == 1 && infotype == CLIDINFO_CALLID) {
            int code = letter_code(area[kBytes]);
            if (code) {
                vc_set_lasterr(chdev, code);
                r = -1;
            }
        }
    }
    bufp[len] = 0;
    if (r == 0)
        vc_set_lasterr(chdev, 0);
    return g.ret(r);
}

int vc_gtcallid(int chdev, unsigned char *bufp) {
    vcx::EntryGuard g(chdev, "vc_gtcallid");
    if (g.forward(QN5_vc_gtcallid, bufp))
        return g.result();
    return g.ret(vc_gtextcallid(chdev, CLIDINFO_CALLID, bufp));
}

int vc_wtcallid(int chdev, int nrings, int timeout, unsigned char *bufp) {
    vcx::EntryGuard g(chdev, "vc_wtcallid");
    if (g.forward(QN5_vc_wtcallid, nrings, timeout, bufp))
        return g.result();
    unsigned char flags = 0;
    if (_vc_wtringEx(chdev, nrings, 0, timeout, &flags) != 0)
        return g.fail();
    if (!(flags & kCidCame))
        return g.fail(EVC_CLIDINFO);
    return g.ret(vc_gtextcallid(chdev, CLIDINFO_CALLID, bufp));
}
}
