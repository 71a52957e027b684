// Playing an R2 signal: the signal's two frequencies as a generated tone
// that ends on the other side's signal (a tone termination on its detection
// template) or, for a backward signal, on the time limit of the first
// termination entry.
#include "r2.h"
#include "vc_core.h"
#include "vcxx_tones.h"

namespace {

using namespace vcx::r2;

constexpr unsigned short kTimeLimitTerm = 6, kTimeLimit = 600;
constexpr unsigned short kToneTerm = 12, kToneFlags = 11;
constexpr short kDuration = 6000;  // a forward signal of the R2 set

// The level and duration of a played signal under the selected set.
struct Level {
    short ampl, dur;
};
Level level(bool forward) {
    if (r2_protocol == 2)
        return {-9, -1};
    return {-10, forward ? kDuration : static_cast<short>(-1)};
}

int play(vcx::EntryGuard &g, int chdev, const R2_SIGFREQ &f, bool forward, int templ, int mode) {
    Level lv = level(forward);
    TN_GEN tone{};
    vc_bldtngen(&tone, static_cast<unsigned short>(f.f1 & 0xFFFF), static_cast<unsigned short>(f.f2 & 0xFFFF), lv.ampl,
                lv.ampl, lv.dur);
    DV_TPT tpt[2] = {};
    tpt[0].tp_type = 1;
    tpt[0].tp_termno = kTimeLimitTerm;
    tpt[0].tp_length = kTimeLimit;
    tpt[1].tp_type = IO_EOT;
    tpt[1].tp_termno = kToneTerm;
    tpt[1].tp_length = static_cast<unsigned short>(templ);
    tpt[1].tp_flags = kToneFlags;
    tpt[1].tp_data = forward ? 1 : 0;
    return g.ret(vc_playtone(chdev, &tone, tpt, mode));
}

bool forward_template(int id) { return id >= kFirstId && id <= last_forward(); }
bool backward_template(int id) { return id > kBackwardBase && id <= kLastBackward; }

}  // namespace

extern "C" {

int r2_playbsig(int chdev, int backwardsig, int forwardsig, int mode) {
    vcx::EntryGuard g(chdev, "r2_playbsig");
    if (g.forward(QN5_r2_playbsig, backwardsig, forwardsig, mode))
        return g.result();
    const R2_SIGFREQ *f = protocol_ok() ? backward_row(backwardsig) : nullptr;
    if (!f || !forward_template(forwardsig))
        return g.fail(EVC_BADPARM);
    return play(g, chdev, *f, false, forwardsig, mode);
}

int _r2_playfsig(int chdev, int forwardsig, int backwardsig, int mode) {
    vcx::EntryGuard g(chdev, "_r2_playfsig");
    const R2_SIGFREQ *f = protocol_ok() ? forward_row(forwardsig) : nullptr;
    if (!f || !backward_template(backwardsig))
        return g.fail(EVC_BADPARM);
    return play(g, chdev, *f, true, backwardsig, mode);
}
}
