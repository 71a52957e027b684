// The classification step, run for every tone report of a classification
// request: the reports' frequencies are collected and, once enough came or
// the time ran out, the tone is classed as single- or dual-frequency.
#include "stats.h"
#include "study.h"

using namespace lmx;

extern "C" int lm_discrim(int dev, LM_LEARN *req, int *done, int *finish) {
    if (!req || !done || !finish)
        return -1;
    total = req->lm_cycles ? req->lm_cycles : 10;
    if (*finish == 0) {
        TN_INFO r;
        if (int rc = lm_gettninfo(0, &r))
            return rc;
        unsigned id = report_template();
        if (tone_count < kSamples) {
            tn_freq1[tone_count] = r.tn_freq1;
            tn_freq2[tone_count] = r.tn_freq2;
            ++tone_count;
        }
        if (id != 1 && id != 3)
            cont_tone = 1;
        if (cont_tone) {
            vc_deltones(dev);
            TN_TMPLT t = broad_template(id == 2 ? 2 : 4, kFollowUpMinOn, kClassifyQual, true);
            if (int rc = put_template(dev, t, true))
                return rc;
        }
        if (tone_count <= total + 1 && tone_count < kSamples)
            return 0;
    }
    vc_deltones(dev);
    total = tone_count - 2;
    if (total <= 0)
        return ELM_FEWSAMPLES;
    Stat s1 = stat_of(tn_freq1, total, false);
    Stat s2 = stat_of(tn_freq2, total, false);
    if (s1.unsteady() && s2.unsteady())
        return ELM_UNSTEADY;
    req->lm_toneclass = (s1.unsteady() || s2.unsteady()) ? LM_CLASS_SINGLE : LM_CLASS_DUAL;
    *done = 1;
    vc_deltones(dev);
    return 0;
}
