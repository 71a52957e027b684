// The two requests: lm_learntone and lm_classify with their checks, the
// registration of the one request of the process and the wait for its end.
#include <cstring>

#include "kql.h"
#include "study.h"

namespace lmx {

namespace {

constexpr long kDevChannel = 0x101100;
constexpr long kFirstGeneration = 0x90;
constexpr long kLearnWait = 20000;
constexpr long kClassifyWait = 10000;

LM_DESC seed_copy;  // the library's copy of the description being learned
LM_LEARN request;  // a learning request
LM_LEARN class_request;  // a classification request

int fail(int dev, int code) {
    vc_set_lasterr(dev, code);
    return -1;
}

bool is_channel(int dev) { return ATVC_DEVTYPE(dev) == kDevChannel; }

bool first_generation(int dev) {
    long product = ATVC_PRODUCT(dev);
    return product != -1 && (product & kFirstGeneration) != 0;
}

// Waits, a slice at a time, until the current event is `want` (0) or no
// time is left (EVC_TIMEOUT).
int wait_for(int dev, long want, long limit) {
    long left = limit;
    for (;;) {
        left = lm_waitevt(left);
        if (kq_getevttype() == want)
            return 0;
        if (left <= 0)
            return fail(dev, EVC_TIMEOUT);
    }
}

int learnmode(int dev, LM_DESC *seed, TN_INFO *work, LM_LEARN *learn, unsigned short) {
    if (!seed || !learn)
        return fail(dev, EVC_BADPARM);
    vc_set_lasterr(dev, EVC_SYSTEM);
    if (tn_master.mode != kIdle)
        return fail(dev, EVC_BUSY);
    if (seed->lm_freq1 != 0)
        if (int rc = check_seed(seed, tn_master.seed_class, learn))
            return fail(dev, rc);
    if (int rc = lm_checkparm(learn))
        return fail(dev, rc);
    // The area is found before anything is registered: without one the
    // request cannot collect, and nothing is left behind.
    TN_INFO *area = work;
    int16_t owned = 0;
    if (!area) {
        area = static_cast<TN_INFO *>(sample_alloc(kSamples, sizeof(TN_INFO)));
        if (!area)
            return fail(dev, EVC_SYSTEM);
        owned = 1;
    }
    std::memset(area, 0, kSamples * sizeof(TN_INFO));
    tn_master.samples = area;
    tn_master.owned = owned;
    tn_master.seed = seed;
    tn_master.learn = learn;
    tn_master.mode = kLearning;
    if (int rc = lm_lninit(dev, seed, learn))
        return fail(dev, rc);
    return wait_for(dev, LMEV_LEARNED, kLearnWait);
}

int olddiscriminate(int dev, LM_LEARN *learn, unsigned short) {
    if (!learn)
        return fail(dev, EVC_BADPARM);
    vc_set_lasterr(dev, EVC_SYSTEM);
    if (tn_master.mode != kIdle)
        return fail(dev, EVC_BUSY);
    if (learn->lm_cycles != 0 && (learn->lm_cycles < 5 || learn->lm_cycles > 127))
        return fail(dev, ELM_CYCLES);
    if (learn->lm_minontime > 1000)
        return fail(dev, ELM_MINONTIME);
    if (learn->lm_tonetype > 2)
        return fail(dev, ELM_TONETYPE);
    lmchan = dev;
    tn_master.owned = 0;
    tn_master.learn = learn;
    tn_master.mode = kClassifying;
    lm_disinit(dev, learn);
    return wait_for(dev, LMEV_CLASSIFIED, kClassifyWait);
}

}  // namespace

}  // namespace lmx

using namespace lmx;

extern "C" int lm_learntone(int dev, LM_PARM *parm, LM_AMP *amp, unsigned short *tnclass, LM_DESC *known, LM_DESC *desc,
                            TN_INFO *work, unsigned short mode) {
    if (!is_channel(dev))
        return fail(dev, EVC_BADPARM);
    if (!first_generation(dev))
        return fail(dev, EVC_BADPROD);
    if (!parm || !amp || !tnclass || !desc || mode != 0)
        return fail(dev, EVC_BADPARM);
    release_request();
    lmchan = dev;

    lm_clrlearn(&request);
    if (known)
        std::memcpy(request.lm_desc, known, sizeof request.lm_desc);
    request.lm_amp = *amp;
    request.lm_toneclass = *tnclass;
    request.lm_tonetype = parm->lm_tonetype;
    request.lm_minontime = parm->lm_minontime;
    request.lm_cycles = parm->lm_cycles;
    request.lm_qualid = parm->lm_qualid;
    request.lm_toltype = parm->lm_toltype;
    request.lm_freqtol = parm->lm_freqtol;
    request.lm_timetol = parm->lm_timetol;

    lm_clrdesc(&seed_copy);
    std::memcpy(&seed_copy, desc, 8 * sizeof(unsigned short));
    tn_master.seed_class = *tnclass;
    tn_master.tnclass = tnclass;
    tn_master.result = desc;
    return learnmode(dev, &seed_copy, work, &request, mode);
}

extern "C" int lm_classify(int dev, LM_PARM *parm, LM_AMP *amp, unsigned short *tnclass, unsigned short mode) {
    if (!is_channel(dev) || mode != 0)
        return fail(dev, EVC_BADPARM);
    if (!first_generation(dev))
        return fail(dev, EVC_BADPROD);
    if (!parm || !amp || !tnclass)
        return fail(dev, EVC_BADPARM);
    // A registered request keeps its records and its channel: the call is
    // refused before anything of it is touched.
    if (tn_master.mode != kIdle)
        return fail(dev, EVC_BUSY);
    lm_clrlearn(&class_request);
    class_request.lm_amp = *amp;
    class_request.lm_tonetype = parm->lm_tonetype;
    class_request.lm_minontime = parm->lm_minontime;
    class_request.lm_cycles = parm->lm_cycles;
    tn_master.tnclass = tnclass;
    return olddiscriminate(dev, &class_request, mode);
}
