// Operations that only second-generation devices offer. A tagged device is
// forwarded with its arguments unchanged; any other device answers -1 with
// last error EVC_NOTIMP (stored only where the device has a record).
// vc_settonelen has no device and always forwards.
#include "qn5_bind.h"

namespace {

// Shared refusal for the non-tagged branch: its -1 becomes the caller's own result, so the exit
// trace still runs.
int notimp(int ddd) {
    vc_set_lasterr(ddd, EVC_NOTIMP);
    return -1;
}

}  // namespace

extern "C" {

// Unlike the int functions below, this one also writes an Error trace line on refusal, hence a
// full if/else in place of the conditional expression. The -1 from notimp widens to long
// unchanged.
long ATVC_XFERBUFSIZE(int ddd) {
    vcx::ext_enter(ddd, "ATVC_XFERBUFSIZE");
    long r;
    if (_vc_isqn5(ddd)) {
        r = QN5_ATVC_XFERBUFSIZE(ddd);
    } else {
        r = notimp(ddd);
        vcx::linef(false, ddd, vcx::Lbl::Error, "Last error set to: EVC_NOTIMP, on ddd: %d", ddd);
    }
    vcx::ext_exit(ddd, "ATVC_XFERBUFSIZE", r);
    return r;
}

int vc_pause(int ddd) {
    vcx::ext_enter(ddd, "vc_pause");
    // Only the chosen arm is evaluated, so a tagged device never has its last error set here.
    int r = _vc_isqn5(ddd) ? QN5_vc_pause(ddd) : notimp(ddd);
    vcx::ext_exit(ddd, "vc_pause", r);
    return r;
}

int vc_resume(int ddd) {
    vcx::ext_enter(ddd, "vc_resume");
    int r = _vc_isqn5(ddd) ? QN5_vc_resume(ddd) : notimp(ddd);
    vcx::ext_exit(ddd, "vc_resume", r);
    return r;
}

// The entry trace is written out by hand to show every argument, which is why VceTlgInit is called
// directly. pFileName is traced as an address; its text is not read for the trace.
int vc_readsram(int ddd, void *pBuffer, int Buffersize, int Offset, char *pFileName) {
    VceTlgInit();
    vcx::linef(false, ddd, vcx::Lbl::ExEntry, "vc_readsram() Enter");
    vcx::linef(false, ddd, vcx::Lbl::ExEntryArgs, "ddd: %d, pBuffer: %p, Buffersize: %d, Offset: %d, pFileName: %p",
               ddd, pBuffer, Buffersize, Offset, static_cast<void *>(pFileName));
    int r = _vc_isqn5(ddd) ? QN5_vc_readsram(ddd, pBuffer, Buffersize, Offset, pFileName) : notimp(ddd);
    vcx::ext_exit(ddd, "vc_readsram", r);
    return r;
}

int vc_setiostatus(int ddd, int Status) {
    VceTlgInit();
    vcx::linef(false, ddd, vcx::Lbl::ExEntry, "vc_setiostatus() Enter");
    vcx::linef(false, ddd, vcx::Lbl::ExEntryArgs, "ddd: %d, Status: %d", ddd, Status);
    int r = _vc_isqn5(ddd) ? QN5_vc_setiostatus(ddd, Status) : notimp(ddd);
    vcx::ext_exit(ddd, "vc_setiostatus", r);
    return r;
}

// With no device to name, both trace pairs use the NoClient form and print tonelength where the
// other functions print ddd.
int vc_settonelen(int tonelength) {
    VceTlgInit();
    vcx::linef(true, 0, vcx::Lbl::ExEntry, "vc_settonelen() Enter");
    vcx::linef(true, 0, vcx::Lbl::ExEntryArgs, "tonelength: %d", tonelength);
    int r = QN5_vc_settonelen(tonelength);
    vcx::linef(true, 0, vcx::Lbl::ExExitArgs, "tonelength: %d", tonelength);
    vcx::linef(true, 0, vcx::Lbl::ExExit, "vc_settonelen() Return %d", r);
    return r;
}
}
