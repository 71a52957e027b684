// The template builders: the working template `current`, the default
// qualification values and the global amplitude limits, all process-wide
// and unlocked.
#include <cstring>

#include "vc_core.h"

extern "C" {

// Each build overwrites this record, so a template has to be added before the next one is built,
// as add() in callp.cpp does tone by tone.
TN_TMPLT current;
// Both values are copied into a template when it is built; changing them later leaves built
// templates alone.
int _vc_qualval = TN_QUALDEFAULT;
int _vc_pqualval = TN_QUALDEFAULT;
unsigned char Gl_GtdAmpSet;
short Gl_TnMinAmp1, Gl_TnMaxAmp1, Gl_TnMinAmp2, Gl_TnMaxAmp2;

}  // extern "C"

namespace {

constexpr int kModeLeading = 2;
constexpr int kModeOpenOn = 4;  // an on-time window of 1..65535

// Keeps the low 16 bits, so a negative amplitude limit is stored as its two's complement: -10
// becomes 65526.
uint16_t u16(long v) { return static_cast<uint16_t>(v); }

// The frequency windows, qualification values and id every builder sets,
// on a cleared record.
void windows(TN_TMPLT &t, int toneid, int f1, int d1, int f2, int d2) {
    // Clearing first means the cadence and amplitude fields stay 0 unless a later step fills them.
    // A frequency of 1380 with deviation 69 gives the window 1311..1449.
    std::memset(&t, 0, sizeof t);
    t.tn_dflag = f2 != 0 ? 1 : 0;
    t.tn1_min = u16(f1 - d1);
    t.tn1_max = u16(f1 + d1);
    t.tn2_min = u16(f2 - d2);
    t.tn2_max = u16(f2 + d2);
    t.tn_quality = u16(_vc_qualval);
    t.tn_pquality = u16(_vc_pqualval);
    t.tn_id = u16(toneid);
}

void amplitudes(TN_TMPLT &t) {
    if (!Gl_GtdAmpSet)
        return;
    t.tn_ampflg = 1;
    t.tn_minampl1 = u16(Gl_TnMinAmp1);
    t.tn_maxampl1 = u16(Gl_TnMaxAmp1);
    t.tn_minampl2 = u16(Gl_TnMinAmp2);
    t.tn_maxampl2 = u16(Gl_TnMaxAmp2);
}

void open_on_time(TN_TMPLT &t) {
    t.tnon_min = 1;
    t.tnon_max = 65535;
}

// Centre and deviation of a window.
void centre(unsigned lo, unsigned hi, unsigned *c, unsigned *d) {
    // Inverts the plus-or-minus window: 1311..1449 gives deviation 69 and centre 1380. The open
    // on-time window 1..65535 reads back as centre 32768, deviation 32767.
    unsigned dev = (hi - lo) >> 1;
    if (d)
        *d = dev;
    if (c)
        *c = lo + dev;
}

// Returns the previous value so a caller can put it back, as vc_initcallp does around its builds.
// -1 selects the default; anything lower is refused and changes nothing.
int modef(int &val, int newval) {
    if (newval < -1)
        return -1;
    int old = val;
    val = newval == -1 ? TN_QUALDEFAULT : newval;
    return old;
}

}  // namespace

extern "C" {

int vc_blddt(int toneid, int freq1, int freq1dev, int freq2, int freq2dev, int mode) {
    // Tested before the build, so a refused mode leaves the previous template in `current`.
    if (mode != kModeLeading && mode != kModeOpenOn)
        return -1;
    windows(current, toneid, freq1, freq1dev, freq2, freq2dev);
    if (mode & kModeOpenOn)
        open_on_time(current);
    amplitudes(current);
    return 0;
}

int vc_bldst(int toneid, int freq, int freqdev, int mode) { return vc_blddt(toneid, freq, freqdev, 0, 0, mode); }

// Adds on and off windows to the dual-tone build: ontime 50 with ontdev 5 gives 45..55.
// Single-tone cadences come through here too, with a second frequency of 0, which leaves tn_dflag
// 0.
int vc_blddtcad(int toneid, int freq1, int freq1dev, int freq2, int freq2dev, int ontime, int ontdev, int offtime,
                int offtdev, int repcnt) {
    windows(current, toneid, freq1, freq1dev, freq2, freq2dev);
    current.tnon_min = u16(ontime - ontdev);
    current.tnon_max = u16(ontime + ontdev);
    current.tnoff_min = u16(offtime - offtdev);
    current.tnoff_max = u16(offtime + offtdev);
    current.tn_rep_cnt = u16(repcnt);
    amplitudes(current);
    return 0;
}

int vc_bldstcad(int toneid, int freq, int freqdev, int ontime, int ontdev, int offtime, int offtdev, int repcnt) {
    return vc_blddtcad(toneid, freq, freqdev, 0, 0, ontime, ontdev, offtime, offtdev, repcnt);
}

// Fills the caller's record instead of `current` and does not apply the global amplitude limits.
// Deviations are five percent in integer arithmetic: 1020 gives 51, so 969..1071.
int vc_buildtone(int toneid, int tnmode, TN_TMPLT *tntp, int freq1, int freq2) {
    if (!tntp)
        return -1;
    windows(*tntp, toneid, freq1, (freq1 * 5) / 100, freq2, (freq2 * 5) / 100);
    // Passes only 0 to 7; of these, 4 to 7 carry the bit that opens the on-time window.
    if ((tnmode & 7) != tnmode)
        return -1;
    if (tnmode & kModeOpenOn)
        open_on_time(*tntp);
    return 0;
}

// Reads back the last template built into `current`, turning each window into centre and
// deviation. Any output pointer may be null and is then skipped.
int vc_gettone(unsigned int *toneidp, unsigned int *freq1p, unsigned int *freq1devp, unsigned int *freq2p,
               unsigned int *freq2devp, unsigned int *ontimep, unsigned int *ontdevp, unsigned int *offtimep,
               unsigned int *offtdevp, unsigned int *repcntp) {
    if (toneidp)
        *toneidp = current.tn_id;
    if (repcntp)
        *repcntp = current.tn_rep_cnt;
    centre(current.tn1_min, current.tn1_max, freq1p, freq1devp);
    centre(current.tn2_min, current.tn2_max, freq2p, freq2devp);
    centre(current.tnon_min, current.tnon_max, ontimep, ontdevp);
    centre(current.tnoff_min, current.tnoff_max, offtimep, offtdevp);
    return 0;
}

// The limits reach a template only when it is built, so they affect later builds into `current`,
// not the one already there.
void vc_setgtdamp(short minamp1, short maxamp1, short minamp2, short maxamp2) {
    Gl_TnMinAmp1 = minamp1;
    Gl_TnMaxAmp1 = maxamp1;
    Gl_TnMinAmp2 = minamp2;
    Gl_TnMaxAmp2 = maxamp2;
    Gl_GtdAmpSet = 1;
}

int _vc_modefqual(int newval) { return modef(_vc_qualval, newval); }
int _vc_modefpqual(int newval) { return modef(_vc_pqualval, newval); }
}
