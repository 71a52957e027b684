// The learning step, run for every tone report of a learning request:
// reports are collected by kind (cadenced templates 1 and 3, continuous 2
// and 4) and, once one kind has enough or the time ran out, evaluated into
// a tone description.
#include <cstring>

#include "stats.h"
#include "study.h"
#include "windows.h"

namespace lmx {

namespace {

void store(Table &t, int &count, const TN_INFO &r) {
    if (count >= kSamples)
        return;
    t.f1[count] = r.tn_freq1;
    t.f2[count] = r.tn_freq2;
    t.on[count] = r.tn_on;
    t.off[count] = r.tn_off;
    ++count;
}

// The cadence walk of one of the time arrays: whether it is two-level and
// how many steady pairs came while exactly two jumps had been counted.
bool two_level(const uint32_t *v, int &runs) {
    int jumps = 0;
    runs = 0;
    for (int j = 2; j <= total && j + 1 < kSamples; ++j) {
        uint64_t a = v[j], b = v[j + 1];
        bool jump = a > 3 * b || b > 3 * a;
        if (jump)
            ++jumps;
        else if (jumps == 2)
            ++runs;
    }
    return jumps >= 2;
}

void select_segments() {
    int offruns = 0, onruns = 0;
    bool offtwo = stat_of(off, total, false).sd > 50 && two_level(off, offruns);
    bool ontwo = stat_of(on, total, false).sd > 50 && two_level(on, onruns);
    if (ontwo && offtwo) {
        unsigned a = 0, b = 0;
        select_f2(&a, &b);
        select_f1(off, offruns);
        if (a > b)
            select_f3(on, onruns);
        else
            select_f1(on, onruns);
    } else if (ontwo) {
        select_f1(on, onruns);
    } else if (offtwo) {
        select_f1(off, offruns);
    }
}

int evaluate(int dev, LM_DESC *seed, TN_INFO *samples, LM_LEARN *req, int minon, int qual, int *done) {
    std::memset(tn_freq1, 0, sizeof tn_freq1);
    std::memset(tn_freq2, 0, sizeof tn_freq2);
    std::memset(on, 0, sizeof on);
    std::memset(off, 0, sizeof off);
    bool cadenced = !(cdens_tone < cont_tone);
    const Table &src = cadenced ? cadence : continuous;
    total = (cadenced ? cdens_tone : cont_tone) - 2;
    if (total <= 0) {
        vc_deltones(dev);
        return ELM_FEWSAMPLES;
    }
    for (int i = 0; i <= total + 1 && i < kSamples; ++i) {
        tn_freq1[i] = src.f1[i];
        tn_freq2[i] = src.f2[i];
        if (cadenced) {
            on[i] = src.on[i];
            off[i] = src.off[i];
        }
    }
    req->lm_tonetype = cadenced ? LM_CADENCED : LM_CONTINUOUS;
    save_tninfo(tn_freq1, tn_freq2, on, off, samples);

    Stat s1 = stat_of(tn_freq1, total, false);
    Stat s2 = stat_of(tn_freq2, total, true);
    if (s1.unsteady() && s2.unsteady()) {
        vc_deltones(dev);
        return ELM_UNSTEADY;
    }
    Shape shape{cadenced, !s1.unsteady() && !s2.unsteady(), s2.n <= total / 2, minon};
    if (cadenced)
        select_segments();
    Window w[4];
    widen(w, *req, seed, shape);
    describe(w, shape, seed);
    req->lm_qualid = static_cast<unsigned short>(qual);
    tn_master.seed_class = req->lm_toneclass;
    *done = 1;
    vc_deltones(dev);
    return 0;
}

}  // namespace

}  // namespace lmx

using namespace lmx;

extern "C" int lm_stmachine(int dev, LM_DESC *seed, TN_INFO *samples, LM_LEARN *req, int *done, int *finish) {
    if (!seed || !samples || !req || !done || !finish)
        return -1;
    total = req->lm_cycles ? req->lm_cycles : 10;
    int minon = req->lm_minontime ? req->lm_minontime : kDefaultMinOn;
    int qual = (req->lm_qualid == 7 || req->lm_qualid == 9) ? req->lm_qualid : kDefaultQual;
    if (*finish == 0) {
        if (int rc = lm_gettninfo(0, samples))
            return rc;
        unsigned id = report_template();
        if (id == 1 || id == 3)
            store(cadence, cdens_tone, samples[0]);
        else
            store(continuous, cont_tone, samples[0]);
        ++tone_count;
        if (cont_tone != 0) {
            vc_deltones(dev);
            TN_TMPLT t = broad_template(id == 2 ? 2 : 4, kFollowUpMinOn, qual, false);
            if (int rc = put_template(dev, t, true))
                return rc;
        }
        // A table that is full is evaluated, whatever the cycles say.
        bool full = cdens_tone >= kSamples || cont_tone >= kSamples;
        if (cdens_tone <= total + 1 && cont_tone <= total + 1 && !full)
            return 0;
    }
    return evaluate(dev, seed, samples, req, minon, qual, done);
}
