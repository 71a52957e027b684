// The process-wide request state, the record-clearing calls, the tone report
// of the current event, and the end of a request.
#include <cstdlib>
#include <cstring>

#include "kql.h"
#include "study.h"

namespace lmx {

Master tn_master;
int lmchan = 0;
// release_request gives the area back with std::free, so a replacement must return memory that
// std::free accepts.
void *(*sample_alloc)(std::size_t, std::size_t) = std::calloc;

Table cadence, continuous;
uint32_t tn_freq1[kSamples], tn_freq2[kSamples], on[kSamples], off[kSamples];
// lm_lninit and lm_disinit reset the three counts once their templates are in place. total first
// holds the cycles asked for, then the number of samples evaluated, which is the count less 2.
int cdens_tone = 0, cont_tone = 0, tone_count = 0, total = 0;

const unsigned char *tone_report() {
    // A report shorter than VC_CST + TN_INFO holds no measurement.
    if (kq_getevtlen() < kToneReportLen)
        return nullptr;
    return static_cast<const unsigned char *>(kq_getevtdatap());
}

unsigned report_template() {
    const unsigned char *d = tone_report();
    // The id is stored low byte first; the 0 for a missing report matches no broad template.
    return d ? static_cast<unsigned>(d[2] | (d[3] << 8)) : 0;
}

void release_request() {
    // An area supplied by the caller has owned 0 and is not freed. Clearing owned below makes a
    // repeated call free nothing.
    if (tn_master.owned == 1 && tn_master.samples) {
        std::free(tn_master.samples);
        tn_master.samples = nullptr;
    }
    tn_master.owned = 0;
    tn_master.mode = kIdle;
}

void cleanup(int dev, long event, long code) {
    // The request goes idle before the event is queued, so whoever receives the event can register
    // the next one.
    release_request();
    lmchan = 0;
    _kq_putevt(dev, event, 0, nullptr, code);
}

}  // namespace lmx

using namespace lmx;

extern "C" void lm_clramp(LM_AMP *amp) {
    if (amp)
        std::memset(amp, 0, sizeof *amp);
}

extern "C" LM_DESC *lm_clrdesc(LM_DESC *desc) {
    if (desc)
        std::memset(desc, 0, sizeof *desc);
    return desc;
}

extern "C" LM_PARM *lm_clrparm(LM_PARM *parm) {
    if (parm)
        std::memset(parm, 0, sizeof *parm);
    return parm;
}

extern "C" LM_LEARN *lm_clrlearn(LM_LEARN *learn) {
    if (learn)
        std::memset(learn, 0, sizeof *learn);
    return learn;
}

extern "C" int lm_gettninfo(int, TN_INFO *dest) {
    if (!dest)
        return -1;
    const unsigned char *d = tone_report();
    // Without a full report the result is 1 and dest is left untouched.
    if (!d)
        return 1;
    unsigned short *w[] = {&dest->tn_freq1, &dest->tn_freq2,   &dest->tn_on,
                           &dest->tn_off,   &dest->tn_rep_cnt, &dest->rfu};
    // The six words follow the 4-byte VC_CST, low byte first; the last one ends at byte 15, just
    // inside the 16 bytes tone_report requires.
    for (int i = 0; i < 6; ++i)
        *w[i] = static_cast<unsigned short>(d[4 + 2 * i] | (d[5 + 2 * i] << 8));
    return 0;
}

extern "C" void save_tninfo(unsigned int *f1, unsigned int *f2, unsigned int *onv, unsigned int *offv,
                            TN_INFO *samples) {
    if (!f1 || !f2 || !onv || !offv || !samples)
        return;
    for (int i = 0; i < kSamples; ++i) {
        samples[i].tn_freq1 = static_cast<unsigned short>(f1[i]);
        samples[i].tn_freq2 = static_cast<unsigned short>(f2[i]);
        samples[i].tn_on = static_cast<unsigned short>(onv[i]);
        samples[i].tn_off = static_cast<unsigned short>(offv[i]);
        // The row with first frequency 0 is written before the loop stops and so marks the end.
        // evaluate clears the arrays first: with rows 0 to 11 filled, row 12 is the mark, and
        // later rows of samples keep their old contents.
        if (f1[i] == 0)
            break;
    }
}
