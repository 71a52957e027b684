// Retuning of the call-progress tones from the ten download templates of a
// tone-set file. Only templates for ids 250..258 with a frequency-1 lower
// bound are used; each becomes a centre and a deviation per frequency and
// per time. Frequencies take the deviation from the minimum, times from the
// maximum (100..201: frequency deviation 50, time deviation 51).
#include "cptones.h"

namespace {

struct Window {
    int centre;
    int dev;
};

Window freq_window(unsigned lo, unsigned hi) {
    int c = (static_cast<int>(lo) + static_cast<int>(hi)) / 2;
    return {c, c - static_cast<int>(lo)};
}

Window time_window(unsigned lo, unsigned hi) {
    int c = (static_cast<int>(lo) + static_cast<int>(hi)) / 2;
    return {c, static_cast<int>(hi) - c};
}

}  // namespace

extern "C" int vc_OverwriteTemplates(TN_TMPLT *templates) {
    if (templates == nullptr)
        return 0;
    for (int i = 0; i < VC_TSF_NTEMPLATES; ++i) {
        const TN_TMPLT &t = templates[i];
        if (t.tn_id < 250 || t.tn_id > 258 || t.tn1_min == 0)
            continue;
        Window f1 = freq_window(t.tn1_min, t.tn1_max);
        Window f2 = freq_window(t.tn2_min, t.tn2_max);
        Window on = time_window(t.tnon_min, t.tnon_max);
        Window off = time_window(t.tnoff_min, t.tnoff_max);
        if (f1.centre == 0 && f2.centre != 0 && t.tn_dflag == 0) {
            f1 = f2;
            f2 = {0, 0};
        }
        vc_chgfreq(t.tn_id, f1.centre, f1.dev, f2.centre, f2.dev);
        vc_chgdur(t.tn_id, on.centre, on.dev, off.centre, off.dev);
        vc_chgrepcnt(t.tn_id, t.tn_rep_cnt);
    }
    return 0;
}
