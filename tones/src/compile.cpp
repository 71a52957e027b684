// The consolidation compiler tsf_CompileGenTset: merges the tone sets marked
// for the build, and the built-in default set, into the ten download
// templates of ids 250 to 259 and stores them in the working copy. Frequency
// windows become the union of the sets' windows, every dial tone is folded
// into the target id, continuous and cadenced definitions are reconciled,
// and ringback is kept apart from busy and reorder (ringback.cpp). The state
// is process-wide and starts afresh with every consolidation.
#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstring>
#include <initializer_list>

#include "compiler.h"
#include "kvnames.h"

extern "C" {
// Entry 0 is kept for the built-in defaults and stays zero when they are turned off; the marked
// sets follow from entry 1.
TSF_TONEDEF Build_tones[11][TSF_NUM_TONES];
// Counts entry 0 even when it is blank, so the number of marked sets is one less.
int Total_tone_sets;
TN_TMPLT Comp_tones[TSF_NUM_TONES];
int Conflicts[TSF_NUM_TONES][4][10];
char G_caErrMsg[256];
}

namespace tonebank {
namespace {

// The built-in default tone set (entry 0).
const TSF_TONEDEF kDefaults[TSF_NUM_TONES] = {
    {250, 400, 125, 400, 125, 200, -200, 0, 0, 10, {}},
    {251, 402, 125, 400, 125, 200, -200, 0, 0, 10, {}},
    {252, 401, 125, 400, 125, 200, -200, 0, 0, 10, {}},
    {253, 525, 175, 525, 175, 55, 40, 55, 40, 10, {}},
    {254, 450, 125, 450, 125, 130, 105, 580, 415, 10, {}},
    {255, 0, 0, 0, 0, 0, 0, 0, 0, 0, {}},
    {256, 0, 0, 0, 0, 0, 0, 0, 0, 0, {}},
    {257, 0, 0, 0, 0, 0, 0, 0, 0, 0, {}},
    {258, 2150, 150, 0, 0, 0, 0, 0, 0, 10, {}},
    {259, 1100, 50, 0, 0, 0, 0, 0, 0, 10, {}},
};

// A code without a row here, such as kReadOrStore, leaves the message buffer as it was.
const kvrn::NameRow kErrTexts[] = {
    {kTooManySets, "More than 10 PBX's were chosen for consolidation"},
    {kRingbackConflict, "Cannot resolve a conflict between ringback and busy"},
    {kMixedKinds, "Cannot consolidate single and dual tone definitions"},
    {kSpreadTooWide, "A frequency spread is greater than 420"},
    {kNoSets, "Tone sets must be selected to consolidate"},
    {kBlankSet, "A toneset has all freq1's and freq2's as 0"},
    {kShortContinuous, "Error trying to consolidate cadence and non-cadence tone definitions"},
};

// Shortest on-time a continuous definition may end up with.
constexpr int kMinContinuousOn = 15;

// Edges are computed as long and limited here, so a sum above 65535 or a negative difference does
// not wrap when stored in a template.
unsigned short clamp16(long v) { return static_cast<unsigned short>(std::clamp(v, 0L, 65535L)); }

// Lower and upper edge of a centre and its deviation. A lower edge at or
// below zero of a defined centre is taken as 1, so that it still bounds the
// window; an undefined centre (0) gives no window.
long lower_edge(unsigned centre, unsigned dev) {
    // For example, centre 100 with deviation 125 gives -25 and becomes 1. A 0 would be read as no
    // window by take_min and by the dual-tone test in WriteDnldTset.
    if (centre == 0)
        return 0;
    return std::max(static_cast<long>(centre) - static_cast<long>(dev), 1L);
}

void InitStructs() {
    std::memset(Build_tones, 0, sizeof Build_tones);
    std::memset(Conflicts, 0, sizeof Conflicts);
    std::memset(Comp_tones, 0, sizeof Comp_tones);
    Total_tone_sets = 0;
}

// Row i of the defaults holds id 250 + i, so the plain copy puts each definition at its position.
// These rows bypass take_set: the built-in dial tones keep their own ids whatever the target is.
void AssignDefaults() { std::memcpy(Build_tones[0], kDefaults, sizeof kDefaults); }

// The deviation has to move along with its frequency.
void SwapVal(TSF_TONEDEF &d) {
    std::swap(d.td_freq1, d.td_freq2);
    std::swap(d.td_freq1dev, d.td_freq2dev);
}

// Entry `entry` from one marked tone set's definitions.
void take_set(int entry, const TSF_TONEDEF (&tones)[TSF_NUM_TONES], int target) {
    // Works on a copy of each definition, so the caller's table stays unchanged.
    for (TSF_TONEDEF d : tones) {
        // A skipped definition leaves its position zero, which later steps read as undefined.
        if (d.td_id < 250 || d.td_id > 259 || d.td_freq1 == 0)
            continue;
        // Ids 250 to 252 share the target's position; if a set defines several of them, the last
        // one in table order stays.
        if (d.td_id <= 252)
            d.td_id = static_cast<unsigned short>(target);
        // Puts the lower frequency first. CompileFxs merges first with first and second with
        // second, so 620/480 in one set and 480/620 in another would otherwise produce two windows
        // spanning both tones.
        if (d.td_freq2 != 0 && d.td_freq1 > d.td_freq2)
            SwapVal(d);
        Build_tones[entry][pos(d.td_id)] = d;
    }
}

int GetBuildTset(int target) {
    int marked = 0;
    // Searches on from the entry after the last one found. The bound keeps start within 16 bits;
    // past it the cast would wrap to 0 and the scan would begin again.
    for (int start = 0; start <= 0xFFFF;) {
        int index = 0;
        const int r = tsf_GetTonesetNameForBuild(static_cast<unsigned short>(start), &index, nullptr);
        if (r == TSF_ENDOFLIST)
            break;
        if (r != TSF_SUCCESS)
            return kReadOrStore;
        // Tested before the set is stored, because marked is the index into Build_tones.
        if (++marked > kMaxBuildSets)
            return kTooManySets;
        TSF_TONEDEF tones[TSF_NUM_TONES];
        if (tsf_GetTonesetData(index, tones) != TSF_SUCCESS)
            return kReadOrStore;
        take_set(marked, tones, target);
        start = index + 1;
    }
    // Set after a complete scan; an early return leaves it at the 0 from InitStructs.
    Total_tone_sets = 1 + marked;
    // The defaults alone are not enough for a consolidation.
    return marked == 0 ? kNoSets : kCompileOk;
}

// Also true for a set whose definitions were all skipped by take_set.
bool all_blank_tset(int entry) {
    for (const TSF_TONEDEF &d : Build_tones[entry])
        if (d.td_freq1 != 0 || d.td_freq2 != 0)
            return false;
    return true;
}

int InitialQual() {
    // Starts at 1, since entry 0 is blank by intention when the defaults are off.
    for (int e = 1; e < Total_tone_sets; ++e)
        if (all_blank_tset(e))
            return kBlankSet;
    for (int p = 0; p < TSF_NUM_TONES; ++p) {
        bool seen = false;
        bool dual = false;
        // The defaults take part here: 258 is a single tone in them, so a set with a dual 258
        // gives kMixedKinds unless the defaults are off.
        for (int e = 0; e < Total_tone_sets; ++e) {
            const TSF_TONEDEF &d = Build_tones[e][p];
            if (d.td_freq1 == 0 && d.td_freq2 == 0)
                continue;
            if (d.td_freq1dev > kMaxFreqDev || d.td_freq2dev > kMaxFreqDev)
                return kSpreadTooWide;
            const bool is_dual = d.td_freq1 != 0 && d.td_freq2 != 0;
            // The first defined entry decides between single and dual for this id; later ones must
            // agree.
            if (!seen) {
                seen = true;
                dual = is_dual;
            } else if ((!dual && d.td_freq2 != 0) || (dual && d.td_freq2 == 0)) {
                return kMixedKinds;
            }
        }
    }
    return kCompileOk;
}

void ClearFxData(TN_TMPLT &t) { t.tn1_min = t.tn1_max = t.tn2_min = t.tn2_max = 0; }

void ClearCadData(TN_TMPLT &t) { t.tn_rep_cnt = t.tnon_min = t.tnon_max = t.tnoff_min = t.tnoff_max = 0; }

// A running minimum that ignores edges of 0 (no window).
void take_min(long &cur, long v) {
    // A cur of 0 means that no edge has been found yet.
    if (v > 0 && (cur == 0 || v < cur))
        cur = v;
}

// The window of a cadence pair: the smallest positive lower edge and the
// largest upper edge.
void take_cadence(long &lo, long &hi, bool &any_hi, int centre, int dev) {
    // On 130 with deviation 105 gives the window 25 to 235. If the deviation reaches the centre,
    // the lower edge is ignored.
    take_min(lo, static_cast<long>(centre) - dev);
    const long up = static_cast<long>(centre) + dev;
    // The flag accepts the first upper edge whatever its sign, which a start value of 0 could not
    // do.
    if (!any_hi || up > hi)
        hi = up;
    any_hi = true;
}

void CompileAllFxs() {
    for (int p = 0; p < TSF_NUM_TONES; ++p)
        CompileFxs(TSF_FIRST_TONE + p);
}

// A negative on deviation marks a continuous tone, whose on-time is td_on - td_ondev: 200 and -200
// give 400. When such a definition meets cadenced ones, the result is a continuous template with a
// minimum on-time short enough for both.
int CompileCadContMix(int id) {
    // Must run first, because the cadence window it leaves in the template is read below.
    CompileCadence(id);
    TN_TMPLT &t = Comp_tones[pos(id)];
    long b = LONG_MAX;
    for (int e = 0; e < Total_tone_sets; ++e) {
        const TSF_TONEDEF &d = Build_tones[e][pos(id)];
        if (d.td_ondev < 0)
            b = std::min(b, static_cast<long>(d.td_on) - d.td_ondev);
    }
    // No continuous definition, so the cadence stands as compiled.
    if (b == LONG_MAX || b <= 0)
        return kCompileOk;
    // Takes 95 percent of the shortest cadenced on-time when that is below b. With tnon_min 40 and
    // b 400, (400 - 20) / 10 gives 38. A tnon_min of 15 gives 14 and is refused below; 16 gives 15
    // and passes.
    if (t.tnoff_min != 0 && t.tnon_min < b)
        b = (t.tnon_min * 10L - t.tnon_min * 50L / 100) / 10;
    if (b < kMinContinuousOn)
        return kShortContinuous;
    t.tnon_min = clamp16(b);
    // Zero in these fields drops the cadence and leaves a minimum on-time without an upper limit.
    t.tnon_max = t.tnoff_min = t.tnoff_max = t.tn_rep_cnt = 0;
    return kCompileOk;
}

int CompileDiscon() { return CompileCadContMix(257); }

int CompileDtone() {
    for (int id : {250, 251, 252})
        if (int r = CompileCadContMix(id); r != kCompileOk)
            return r;
    return kCompileOk;
}

struct AsciiRow {
    int id;
    unsigned char ascii;
    unsigned short rep_cnt;  // 0: as compiled
};
// Ids without a row keep the values already in their template.
const AsciiRow kAscii[] = {
    {253, 1, 4}, {255, 1, 4}, {254, 2, 0}, {256, 2, 0}, {258, 3, 0}, {259, 3, 0},
};

int WriteDnldTset(int target) {
    TN_TMPLT out[TSF_NUM_TONES];
    for (int i = 0; i < TSF_NUM_TONES; ++i) {
        // Final fields are filled in on a copy, so Comp_tones keeps the compiled values.
        TN_TMPLT t = Comp_tones[i];
        const int id = TSF_FIRST_TONE + i;
        // A minimum of 0 means no window; lower_edge makes sure a defined tone never has one.
        t.tn_dflag = t.tn1_min != 0 && t.tn2_min != 0 ? 1 : 0;
        t.tn_quality = 10;
        t.tn_pquality = 10;
        t.tn_id = static_cast<unsigned short>(id);
        for (const AsciiRow &a : kAscii) {
            if (a.id != id)
                continue;
            t.tn_ascii = a.ascii;
            if (a.rep_cnt != 0)
                t.tn_rep_cnt = a.rep_cnt;
        }
        out[i] = t;
    }
    // Passes the number of marked sets, without entry 0.
    return tsf_PutDownloadData(out, Total_tone_sets - 1, target) == TSF_SUCCESS ? kCompileOk : kReadOrStore;
}

// Copies at most 80 characters and hands the code back. Success has no text either, so the buffer
// may still hold the message of an earlier run.
int StuffErrorMsg(int code) {
    const char *text = kvrn::name_of(kErrTexts, code, nullptr);
    if (text != nullptr)
        std::snprintf(G_caErrMsg, 81, "%s", text);
    return code;
}

int compile(const TSF_COMPCFG &cfg) {
    // A dial tone setting of 0 selects 250.
    const int target = cfg.cc_dialtone == 0 ? 250 : cfg.cc_dialtone;
    // A target outside the ten ids would have no template to receive it.
    if (target < 250 || target > 259)
        return kReadOrStore;
    // The clearing has to come before the defaults are copied in. Storing is the last step, so a
    // failure on the way leaves the download data unwritten.
    InitStructs();
    if (cfg.cc_nodefaults == 0)
        AssignDefaults();
    if (int r = GetBuildTset(target); r != kCompileOk)
        return r;
    if (int r = InitialQual(); r != kCompileOk)
        return r;
    CompileAllFxs();
    if (int r = CompileDiscon(); r != kCompileOk)
        return r;
    if (int r = CompileDtone(); r != kCompileOk)
        return r;
    if (int r = CompileRngBsy(); r != kCompileOk)
        return r;
    return WriteDnldTset(target);
}

}  // namespace

// Merges windows into one span: 400 with deviation 125 is 275 to 525, and another set's 350 with
// 100 is 250 to 450, giving 250 to 525. A gap between two windows becomes part of the span. It
// starts from cleared fields, so it can be repeated after Build_tones changes.
void CompileFxs(int id) {
    TN_TMPLT &t = Comp_tones[pos(id)];
    ClearFxData(t);
    long lo1 = 0, hi1 = 0, lo2 = 0, hi2 = 0;
    for (int e = 0; e < Total_tone_sets; ++e) {
        const TSF_TONEDEF &d = Build_tones[e][pos(id)];
        if (d.td_freq1 == 0)
            continue;
        take_min(lo1, lower_edge(d.td_freq1, d.td_freq1dev));
        hi1 = std::max(hi1, static_cast<long>(d.td_freq1) + d.td_freq1dev);
        take_min(lo2, lower_edge(d.td_freq2, d.td_freq2dev));
        // Without this test, a single tone with a second deviation would get an upper edge for a
        // window that has no lower one.
        if (d.td_freq2 != 0)
            hi2 = std::max(hi2, static_cast<long>(d.td_freq2) + d.td_freq2dev);
    }
    t.tn1_min = clamp16(lo1);
    t.tn1_max = clamp16(hi1);
    t.tn2_min = clamp16(lo2);
    t.tn2_max = clamp16(hi2);
}

void CompileCadence(int id) {
    TN_TMPLT &t = Comp_tones[pos(id)];
    ClearCadData(t);
    long on_lo = 0, on_hi = 0, off_lo = 0, off_hi = 0;
    bool any_on = false, any_off = false;
    for (int e = 0; e < Total_tone_sets; ++e) {
        const TSF_TONEDEF &d = Build_tones[e][pos(id)];
        // An off-time of 0 means the definition has no cadence; its on-time is left to
        // CompileCadContMix.
        if (d.td_off == 0)
            continue;
        take_cadence(on_lo, on_hi, any_on, d.td_on, d.td_ondev);
        take_cadence(off_lo, off_hi, any_off, d.td_off, d.td_offdev);
    }
    t.tnon_min = clamp16(on_lo);
    t.tnon_max = clamp16(on_hi);
    t.tnoff_min = clamp16(off_lo);
    t.tnoff_max = clamp16(off_hi);
}

}  // namespace tonebank

extern "C" {

int tsf_CompileGenTset(TSF_COMPCFG *cfg) {
    // Returns before the message step, so G_caErrMsg is not touched.
    if (cfg == nullptr)
        return tonebank::kReadOrStore;
    return tonebank::StuffErrorMsg(tonebank::compile(*cfg));
}

// The cleared configuration selects target 250 with the defaults included. A null pointer is
// passed back unchanged.
TSF_COMPCFG *tsf_ClearCompcfg(TSF_COMPCFG *cfg) {
    if (cfg != nullptr)
        cfg->cc_dialtone = cfg->cc_nodefaults = 0;
    return cfg;
}
}
