// The tone extensions: play a tone, stop it, and redefine the tone of a
// call-progress signal. The tone's fields come from UCIS_SET_TONE entries
// and go into the 18-byte TONE_PARM at their named offsets.
#include <cstring>

#include "adapter.h"
#include "ccbri.h"
#include "extension_ops.h"
#include "kvbytes.h"
#include "parmblk.h"

namespace ucis {
namespace {

// Offsets of the tone's fields.
constexpr std::size_t kDuration = 0, kFreq1 = 2, kAmp1 = 4, kFreq2 = 6, kAmp2 = 8, kOn1 = 10, kOff1 = 12;
static_assert(sizeof(TONE_PARM) == TONE_PARM_SZ);
static_assert(offsetof(TONE_PARM, toneoff1) == kOff1);

#define TONE_RULE(parm, name)                                                                                          \
    { UCIS_SET_TONE, parm, 2, false, name }
#define TONE_RULES                                                                                                     \
    TONE_RULE(UCIS_PARM_TONE_AMP1, "UCIS_PARM_TONE_AMP1"), TONE_RULE(UCIS_PARM_TONE_AMP2, "UCIS_PARM_TONE_AMP2"),      \
        TONE_RULE(UCIS_PARM_TONE_DURATION, "UCIS_PARM_TONE_DURATION"),                                                 \
        TONE_RULE(UCIS_PARM_TONE_FREQ1, "UCIS_PARM_TONE_FREQ1"),                                                       \
        TONE_RULE(UCIS_PARM_TONE_FREQ2, "UCIS_PARM_TONE_FREQ2"),                                                       \
        TONE_RULE(UCIS_PARM_TONE_OFF1, "UCIS_PARM_TONE_OFF1"), TONE_RULE(UCIS_PARM_TONE_ON1, "UCIS_PARM_TONE_ON1")

// Where each tone parameter (1 to 7) goes.
const std::size_t kToneOffset[8] = {0, kAmp1, kAmp2, kDuration, kFreq1, kFreq2, kOff1, kOn1};

// Puts a UCIS_SET_TONE entry into the tone's bytes.
void put_tone(unsigned char (&tone)[TONE_PARM_SZ], const UCParmData *e) {
    kvrn::put_u16le(tone, kToneOffset[e->parm_ID], parm_value(e));
}

void to_tone_parm(const unsigned char (&tone)[TONE_PARM_SZ], TONE_PARM *out) { std::memcpy(out, tone, sizeof *out); }

}  // namespace

int ext_PlayTone(const ExtCall &x) {
    static const ParmRule kRules[] = {TONE_RULES};
    unsigned char tone[TONE_PARM_SZ] = {};
    if (walk_parms(x.in(__func__), x.parms, kRules, [&tone](int, const UCParmData *e) { put_tone(tone, e); }) != 0)
        return -1;
    TONE_PARM t;
    to_tone_parm(tone, &t);
    unsigned char second[16] = {};
    return cc_PlayTone(x.dev, &t, second, x.mode);
}

int ext_StopTone(const ExtCall &x) { return cc_StopTone(x.dev, x.mode); }

int ext_ToneRedefine(const ExtCall &x) {
    static const ParmRule kRules[] = {
        {UCIS_SET_CALLPROGRESS, UCIS_PARM_CALLPROGRESS_TONETYPE, 1, false, "UCIS_PARM_CALLPROGRESS_TONETYPE"},
        TONE_RULES};
    unsigned char tone[TONE_PARM_SZ] = {};
    unsigned char signal = 0;
    auto take = [&](int rule, const UCParmData *e) {
        if (rule == 0)
            signal = e->value_buf[0];
        else
            put_tone(tone, e);
    };
    if (walk_parms(x.in(__func__), x.parms, kRules, take) != 0)
        return -1;
    TONE_PARM t;
    to_tone_parm(tone, &t);
    return cc_ToneRedefine(x.dev, signal, &t, x.mode);
}

}  // namespace ucis
