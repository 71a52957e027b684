// The wait of a request: events of the channel are taken one at a time, its
// tone reports go to the request's step, and a wait that runs out hands the
// step a final report so that what was collected is still evaluated.
#include <cstring>

#include "kql.h"
#include "study.h"

namespace lmx {

namespace {

// One tone report (or the final one); 0 to go on, else the step's code.
int step(bool finishing, long &left, long t, bool &ended) {
    int done = 0;
    int finish = finishing ? 1 : 0;
    if (tn_master.mode == kIdle)
        return 0;
    left = t;  // a completion found now is seen by the caller's next wait
    if (tn_master.mode == kLearning) {
        int rc = lm_stmachine(lmchan, tn_master.seed, tn_master.samples, tn_master.learn, &done, &finish);
        if (rc == 0 && done) {
            if (tn_master.result) {
                std::memcpy(tn_master.result, tn_master.seed, 8 * sizeof(unsigned short));
                tn_master.result->lm_qualid = tn_master.learn->lm_qualid;
            }
            cleanup(lmchan, LMEV_LEARNED, 0);
            ended = true;
        }
        return rc;
    }
    int rc = lm_discrim(lmchan, tn_master.learn, &done, &finish);
    if (rc == 0 && done) {
        if (tn_master.tnclass)
            *tn_master.tnclass = tn_master.learn->lm_toneclass;
        cleanup(lmchan, LMEV_CLASSIFIED, 0);
        ended = true;
    }
    return rc;
}

}  // namespace

long lm_waitevt(long t) {
    long left = t;
    while (left > 0) {
        // The event runtime gives -1 on a time-out: no time left.
        left = kq_waitevt(left);
        long type = kq_getevttype();
        bool finishing = false;
        if (type == 0) {
            if (left > 0)
                continue;
            finishing = true;
        } else if (type == VCEV_CST) {
            const unsigned char *d = static_cast<const unsigned char *>(kq_getevtdatap());
            if (kq_getevtdev() != lmchan || !d || kq_getevtlen() < 2)
                return left;
            unsigned code = d[0] | (d[1] << 8);
            if (code == kCstToneOff)
                continue;
            if (code != kCstToneOn)
                return left;
        } else if (type == VCEV_ERROR) {
            continue;
        } else {
            return left;
        }
        bool ended = false;
        int dev = lmchan;
        int rc = step(finishing, left, t, ended);
        if (ended)
            return left;
        if (rc != 0)
            cleanup(dev, LMEV_FAILED, rc);
    }
    return left;
}

}  // namespace lmx
