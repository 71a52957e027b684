// Detection templates of a request: the broad set that learning and
// classification download before the tone is measured, a template built
// from a known description, and the board's qualification template 7.
#include <cstring>

#include "study.h"
#include "vcxx_tones.h"

namespace lmx {

namespace {

struct Broad {
    int id;
    bool dual, continuous;
};
constexpr Broad kBroad[] = {{1, true, false}, {3, false, false}, {2, true, true}, {4, false, true}};

uint16_t u16(long v) { return static_cast<uint16_t>(v); }

// The broad templates a tone type asks for, in download order.
int broad_ids(int tonetype, int *ids) {
    int n = 0;
    if (tonetype == 0 || tonetype == 1) {
        ids[n++] = 1;
        ids[n++] = 3;
    }
    if (tonetype == 0 || tonetype == 2) {
        ids[n++] = 2;
        ids[n++] = 4;
    }
    return n;
}

}  // namespace

TN_TMPLT broad_template(int id, int minon, int qual, bool classify) {
    TN_TMPLT t;
    std::memset(&t, 0, sizeof t);
    for (const Broad &b : kBroad) {
        if (b.id != id)
            continue;
        t.tn_dflag = b.dual ? 1 : 0;
        t.tn1_min = 300;
        t.tn1_max = (b.dual || classify) ? 2999 : 3000;
        t.tn2_min = b.dual ? 305 : 0;
        t.tn2_max = b.dual ? 3000 : 0;
        t.tnon_min = b.continuous ? u16(minon) : 1;
        t.tnon_max = b.continuous ? 0 : 600;
        t.tnoff_min = b.continuous ? 0 : 1;
        t.tnoff_max = b.continuous ? 0 : 600;
    }
    t.tn_quality = t.tn_pquality = u16(qual);
    t.tn_id = u16(id);
    return t;
}

int put_template(int dev, TN_TMPLT &t, bool enable) {
    if (vc_creatone(dev, &t) != 0) {
        vc_deltones(dev);
        return ELM_TEMPLATE;
    }
    if (enable && vc_enbtone(dev, t.tn_id, kMaskToneOff) != 0) {
        vc_deltones(dev);
        return -1;
    }
    return 0;
}

}  // namespace lmx

using namespace lmx;

extern "C" int lm_lninit(int dev, LM_DESC *seed, LM_LEARN *learn) {
    if (!seed || !learn)
        return -1;
    int minon = learn->lm_minontime ? learn->lm_minontime : kDefaultMinOn;
    int qual = learn->lm_qualid ? learn->lm_qualid : kDefaultQual;
    vc_deltones(dev);
    if (learn->lm_desc[0] != 0) {
        // A known description, already turned into (low, high) bounds.
        TN_TMPLT t;
        std::memset(&t, 0, sizeof t);
        const unsigned short *b = learn->lm_desc;
        t.tn_dflag = learn->lm_toneclass == LM_CLASS_SINGLE ? 0 : 1;
        t.tn1_min = b[0];
        t.tn1_max = b[1];
        t.tn2_min = b[2];
        t.tn2_max = b[3];
        t.tnon_min = b[4];
        t.tnon_max = b[5];
        t.tnoff_min = b[6];
        t.tnoff_max = b[7];
        t.tn_quality = t.tn_pquality = static_cast<uint16_t>(qual);
        t.tn_rep_cnt = static_cast<uint16_t>(learn->lm_repcnt);
        t.tn_id = learn->lm_tonetype == LM_CADENCED ? 1 : 2;
        if (int rc = put_template(dev, t, true))
            return rc;
    } else {
        int ids[4];
        int n = broad_ids(learn->lm_tonetype, ids);
        for (int i = 0; i < n; ++i) {
            TN_TMPLT t = broad_template(ids[i], minon, qual, false);
            if (int rc = put_template(dev, t, true))
                return rc;
        }
    }
    cdens_tone = cont_tone = tone_count = 0;
    return 0;
}

namespace {

// Qualification template 7 of classification. Only a board device takes a
// qualification template, so it goes to the channel's board, opened for the
// purpose; the result does not decide the request.
void send_qualification(int dev) {
    const char *board = ATVC_BDNAMEP(dev);
    if (!board)
        return;
    int bd = vc_open(board, 0);
    if (bd < 0)
        return;
    TN_QLT q;
    std::memset(&q, 0, sizeof q);
    q.tone.q_nfrm = 8;
    q.tone.q_snr0 = 10;
    q.tone.q_snr1 = 10;
    q.tone.q_b0 = 2;
    q.tone.q_b1 = 2;
    q.tone.q_trat = 10;
    q.tone.q_qmax = 4;
    q.tone.q_minfrm = 3;
    vc_setqualtmplate(bd, kClassifyQual, &q);
    vc_close(bd);
}

}  // namespace

extern "C" int lm_disinit(int dev, LM_LEARN *learn) {
    if (!learn)
        return -1;
    int minon = learn->lm_minontime ? learn->lm_minontime : kDefaultMinOn;
    send_qualification(dev);
    if (vc_deltones(dev) != 0)
        return -1;
    int ids[4];
    int n = broad_ids(learn->lm_tonetype, ids);
    // Enabled with mask 2 as in learning: a template whose reports are not
    // enabled never reports, and classification would collect nothing.
    for (int i = 0; i < n; ++i) {
        TN_TMPLT t = broad_template(ids[i], minon, kClassifyQual, true);
        if (put_template(dev, t, true) != 0)
            return -1;
    }
    cdens_tone = cont_tone = tone_count = 0;
    return 0;
}
