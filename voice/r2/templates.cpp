// Detection templates of R2 signals on a channel: one dual-tone template
// per signal with a window of five percent either side of each frequency,
// downloaded and enabled by vc_addtone. Forward templates take the signal's
// tone id (101..), backward ones id 115 + n (116..130) from bsig always.
#include "vc_core.h"
#include "r2.h"
#include "vcxx_tones.h"

namespace {

constexpr int kPercent = 5;
constexpr int kLeadingEdge = 2;

int create(int chdev, int id, const R2_SIGFREQ &f) {
    int f1 = static_cast<int>(f.f1), f2 = static_cast<int>(f.f2);
    if (vc_blddt(id, f1, (f1 * kPercent) / 100, f2, (f2 * kPercent) / 100, kLeadingEdge) == -1)
        return -1;
    return vc_addtone(chdev, 0, 0);
}

}  // namespace

extern "C" {

int r2_creatfsig(int chdev, int toneid) {
    vcx::EntryGuard g(chdev, "r2_creatfsig");
    if (g.forward(QN5_r2_creatfsig, toneid))
        return g.result();
    using namespace vcx::r2;
    if (!protocol_ok())
        return g.fail(EVC_BADPARM);
    int first = toneid, last = toneid;
    if (toneid == R2_ALLSIG) {
        first = kFirstId;
        last = last_forward();
    } else if (toneid < kFirstId || toneid > last_forward()) {
        return g.fail(EVC_BADPARM);
    }
    for (int id = first; id <= last; ++id)
        if (create(chdev, id, *forward_row(id)) == -1)
            return g.fail();
    return g.ret(0);
}

int _r2_creatbsig(int chdev, int toneid) {
    vcx::EntryGuard g(chdev, "_r2_creatbsig");
    using namespace vcx::r2;
    int first = toneid, last = toneid;
    if (toneid == R2_ALLSIG) {
        first = kFirstId;
        last = kFirstId + R2_NSIG - 1;
    } else if (toneid < kFirstId || toneid >= kFirstId + R2_NSIG) {
        return g.fail(EVC_BADPARM);
    }
    for (int id = first; id <= last; ++id)
        if (create(chdev, id + kBackwardBase - 100, bsig[id - kFirstId]) == -1)
            return g.fail();
    return g.ret(0);
}
}
