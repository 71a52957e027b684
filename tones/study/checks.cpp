// Validation of a request: the parameters and amplitudes, the seed
// description of a learning request and a known description, each turned
// into (low, high) bounds as it passes.
#include "study.h"

namespace lmx {

namespace {

// Open range (0, limit) of a tolerance of a type, or 0 for "default".
bool tolerance_ok(unsigned type, float t, float limit1, float limit2, float limit3) {
    if (t == 0.0f)
        return true;
    // Types other than 1 and 2 take limit3; lm_checkparm has already refused anything above 3.
    float limit = type == 1 ? limit1 : type == 2 ? limit2 : limit3;
    // Both ends are excluded, and a NaN fails the comparisons and is refused.
    return t > 0.0f && t < limit;
}

bool in(long v, long lo, long hi) { return v >= lo && v <= hi; }

// Frequency bounds of a centre and deviation, in 32-bit unsigned
// arithmetic so that a deviation above the centre fails the range.
void freq_bounds(unsigned short c, unsigned short d, uint32_t &lo, uint32_t &hi) {
    // Centre 300 with deviation 400 gives 4294967196 here, far above the 4000 the callers allow.
    lo = static_cast<uint32_t>(c) - d;
    hi = static_cast<uint32_t>(c) + d;
}

// The words are read as signed 16-bit values, so a deviation above the centre gives a negative low
// bound: 40 and 50 become -10 and 90, which the callers' range tests refuse.
void time_bounds(unsigned short c, unsigned short d, long &lo, long &hi) {
    lo = static_cast<long>(static_cast<short>(c)) - static_cast<short>(d);
    hi = static_cast<long>(static_cast<short>(c)) + static_cast<short>(d);
}

}  // namespace

// The seed check of learning; 0 or 156. Stores (low, high) pairs.
int check_seed(LM_DESC *seed, unsigned short tnclass, LM_LEARN *learn) {
    // All bounds are worked out and tested before the first one is stored, so a refused seed keeps
    // its centres and deviations.
    uint32_t lo1, hi1, lo2, hi2;
    freq_bounds(seed->lm_freq1, seed->lm_freq1dev, lo1, hi1);
    freq_bounds(seed->lm_freq2, seed->lm_freq2dev, lo2, hi2);
    long onlo, onhi, offlo, offhi;
    time_bounds(static_cast<unsigned short>(seed->lm_ontime), static_cast<unsigned short>(seed->lm_ontdev), onlo, onhi);
    time_bounds(static_cast<unsigned short>(seed->lm_offtime), static_cast<unsigned short>(seed->lm_offtdev), offlo,
                offhi);
    if (!in(lo1, 200, 4000) || !in(hi1, 200, 4000))
        return ELM_TEMPLATE;
    // A seed without a second frequency has centre and deviation 0, which gives the bounds 0 and
    // 0.
    if (!(lo2 == 0 || in(lo2, 200, 4000)) || !(hi2 == 0 || in(hi2, 200, 4000)))
        return ELM_TEMPLATE;
    if (!in(onlo, 0, 1000) || !in(onhi, 0, 1000) || !in(offlo, 0, 1000) || !in(offhi, 0, 1000))
        return ELM_TEMPLATE;
    if (tnclass > 2)
        return ELM_TEMPLATE;
    // From here the deviation fields hold high bounds: 1000 and 50 become 950 and 1050. A second
    // run on the same seed would take 1050 as a deviation and fail.
    seed->lm_freq1 = static_cast<unsigned short>(lo1);
    seed->lm_freq1dev = static_cast<unsigned short>(hi1);
    seed->lm_freq2 = static_cast<unsigned short>(lo2);
    seed->lm_freq2dev = static_cast<unsigned short>(hi2);
    seed->lm_ontime = static_cast<short>(onlo);
    seed->lm_ontdev = static_cast<short>(onhi);
    seed->lm_offtime = static_cast<short>(offlo);
    seed->lm_offtdev = static_cast<short>(offhi);
    learn->lm_toneclass = tnclass;
    return 0;
}

}  // namespace lmx

using namespace lmx;

// Returns the code of the first test that fails. It also changes the request: a default tolerance
// type is filled in and the known description becomes bounds in place, so it must run once per
// freshly filled request. A refusal late in the description leaves the earlier pairs converted.
extern "C" int lm_checkparm(LM_LEARN *r) {
    if (!r)
        return -1;
    const short amps[] = {r->lm_amp.lm_minamp1, r->lm_amp.lm_maxamp1, r->lm_amp.lm_minamp2, r->lm_amp.lm_maxamp2};
    for (short a : amps)
        if (a < -60 || a > 0)
            return ELM_AMPLITUDE;
    if (r->lm_cycles != 0 && !in(r->lm_cycles, 5, 127))
        return ELM_CYCLES;
    unsigned q = r->lm_qualid;
    if (q != 0 && q != 7 && q != 8 && q != 9)
        return ELM_QUALID;
    // This has to come before the tolerance tests, which pick their limit by type; a 0 left here
    // would select the third limit.
    if (r->lm_toltype == 0)
        r->lm_toltype = LM_TOL_RELATIVE;
    if (r->lm_toltype > 3)
        return ELM_TOLTYPE;
    // A frequency tolerance of 50 passes for type 1 but fails for types 2 and 3.
    if (!tolerance_ok(r->lm_toltype, r->lm_freqtol, 300.0f, 1.0f, 0.2f))
        return ELM_FREQTOL;
    if (!tolerance_ok(r->lm_toltype, r->lm_timetol, 100.0f, 1.0f, 0.2f))
        return ELM_TIMETOL;
    if (r->lm_minontime != 0 && !in(r->lm_minontime, 2, 999))
        return ELM_MINONTIME;
    if (r->lm_tonetype > 2)
        return ELM_TONETYPE;
    if (r->lm_toneclass > 2)
        return ELM_TONECLASS;
    unsigned short *d = r->lm_desc;
    // A first frequency of 0 means no known description; lm_lninit tests the same word and then
    // downloads the broad templates.
    if (d[0] == 0)
        return 0;
    uint32_t lo, hi;
    freq_bounds(d[0], d[1], lo, hi);
    // The ends are excluded here, unlike in check_seed: 250 with deviation 50 gives a low bound of
    // 200 and is refused.
    if (!(lo > 200 && lo < 4000) || !(hi > 200 && hi < 4000))
        return ELM_KNOWNDESC;
    d[0] = static_cast<unsigned short>(lo);
    d[1] = static_cast<unsigned short>(hi);
    if (d[2] != 0) {
        freq_bounds(d[2], d[3], lo, hi);
        if (!(lo == 0 || (lo > 200 && lo < 4000)) || !(hi == 0 || (hi > 200 && hi < 4000)))
            return ELM_KNOWNDESC;
        d[2] = static_cast<unsigned short>(lo);
        d[3] = static_cast<unsigned short>(hi);
    }
    long tlo, thi;
    time_bounds(d[4], d[5], tlo, thi);
    // The on-time must have a low bound of at least 1, whereas the off-time below may be 0.
    if (!in(thi, 0, 999) || !(tlo > 0 && tlo < 1000))
        return ELM_KNOWNDESC;
    d[4] = static_cast<unsigned short>(tlo);
    d[5] = static_cast<unsigned short>(thi);
    time_bounds(d[6], d[7], tlo, thi);
    if (!in(tlo, 0, 999) || !in(thi, 0, 999))
        return ELM_KNOWNDESC;
    d[6] = static_cast<unsigned short>(tlo);
    d[7] = static_cast<unsigned short>(thi);
    if (r->lm_checka < 0 || r->lm_checka > 2)
        return EVC_TONEID;
    if (r->lm_checkb < 0 || r->lm_checkb > 1)
        return ELM_KNOWNDESC;
    return 0;
}
