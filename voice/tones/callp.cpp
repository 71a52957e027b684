// The call-progress tone set on a channel: the templates of the tones
// 250..259 built from Tones with the set's own qualification value,
// downloaded and enabled one by one; a tone that fails does not stop the
// others.
#include "vc_core.h"

extern "C" {
int GqualTmplt = 10;
}

namespace {

constexpr int kBusy = 2, kRingback = 1, kFax = 3;

// Builds the template of one tone into `current` and adds it; 0 on success.
int add(int dev, int id) {
    const CP_TONEDEF &t = Tones[id - CP_FIRST_TONE];
    if (id <= 252) {
        int b = (t.freq2 != 0 || t.freq2dev != 0) ? vc_blddt(id, t.freq1, t.freq1dev, t.freq2, t.freq2dev, 2)
                                                  : vc_bldst(id, t.freq1, t.freq1dev, 2);
        return b >= 0 ? vc_addtone(dev, 0, 0) : b;
    }
    if (id <= 257) {
        vc_blddtcad(id, t.freq1, t.freq1dev, t.freq2, t.freq2dev, t.ontime, t.ontdev, t.offtime, t.offtdev, t.repcnt);
        int type = (id == 253 || id == 255) ? kBusy : (id == 254 || id == 256) ? kRingback : 0;
        return vc_addtone(dev, 0, type);
    }
    vc_bldstcad(id, t.freq1, t.freq1dev, t.ontime, t.ontdev, t.offtime, t.offtdev, t.repcnt);
    return vc_addtone(dev, 0, kFax);
}

}  // namespace

extern "C" {

int vc_chgqualid(int qid) {
    vcx::EntryGuard g(0, "vc_chgqualid");
    GqualTmplt = qid;
    return g.ret(0);
}

int vc_initcallp(int dev) {
    vcx::EntryGuard g(dev, "vc_initcallp");
    if (g.forward(QN5_vc_initcallp))
        return g.result();
    int oldq = _vc_modefqual(GqualTmplt), oldp = _vc_modefpqual(GqualTmplt);
    static const int kOrder[] = {250, 251, 252, 253, 255, 254, 256, 257, 258, 259};
    int added = 0, wanted = 0;
    for (int id : kOrder) {
        if (id == 257 && disconn_tone != 1)
            continue;
        ++wanted;
        if (add(dev, id) == 0)
            ++added;
    }
    _vc_modefqual(oldq);
    _vc_modefpqual(oldp);
    return g.ret(added == wanted ? 0 : -1);
}
}
