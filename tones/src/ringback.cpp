// Holding ringback apart from busy and reorder. The ringback-like ids (254,
// 256) and the busy-like ids (253, 255) are compiled, and every pair whose
// windows overlap in frequency 1, frequency 2, on time and off time is a
// conflict. A conflict is resolved by moving the ringback of a subset of the
// tone sets to the spare id 256; the subsets are tried by size (1 to 5) and,
// within a size, as decreasing lists counted like an odometer whose fastest
// digit is the first, until one leaves no conflict.
#include <cstring>
#include <initializer_list>

#include "compiler.h"

namespace tonebank {
namespace {

constexpr int kDimensions = 4;  // frequency 1, frequency 2, on time, off time
constexpr int kListPlaces = 9;  // conflicting ids per list, then a 0
constexpr int kMaxSubset = 5;
constexpr int kSubsetTop = 10;  // tone-set numbers run from 1 to 10
constexpr int kRingbacks[] = {254, 256};
constexpr int kBusies[] = {253, 255};

// The subset enumeration of one consolidation.
struct Subsets {
    int size = 0;
    int g[kMaxSubset] = {};

    // The next subset; false when all are used.
    bool next() {
        if (size > 0) {
            for (int i = 0; i < size; ++i) {
                if (g[i] < kSubsetTop - i) {
                    ++g[i];
                    for (int j = i - 1; j >= 0; --j)
                        g[j] = g[j + 1] + 1;
                    return true;
                }
            }
        }
        if (++size > kMaxSubset)
            return false;
        for (int i = 0; i < size; ++i)
            g[i] = size - i;
        return true;
    }
};

Subsets g_subsets;
int g_current[kMaxSubset];
int g_current_count;

struct Window {
    unsigned lo, hi;
};

Window window(const TN_TMPLT &t, int d) {
    switch (d) {
    case 0: return {t.tn1_min, t.tn1_max};
    case 1: return {t.tn2_min, t.tn2_max};
    case 2: return {t.tnon_min, t.tnon_max};
    default: return {t.tnoff_min, t.tnoff_max};
    }
}

bool CheckSubset(Window a, Window b) { return (a.lo <= b.lo && a.hi >= b.hi) || (a.lo >= b.lo && a.hi <= b.hi); }

bool within(unsigned v, Window w) { return v >= w.lo && v <= w.hi; }

bool CheckSkew(Window a, Window b) { return within(a.hi, b) || within(a.lo, b); }

void UpdateConflictTbl(int id, int d, int other) {
    int *list = Conflicts[pos(id)][d];
    for (int i = 0; i < kListPlaces; ++i) {
        if (list[i] == other)
            return;
        if (list[i] == 0) {
            list[i] = other;
            return;
        }
    }
}

void ClrConflictTbl() { std::memset(Conflicts, 0, sizeof Conflicts); }

void ConflictTest(int a, int b) {
    const TN_TMPLT &ta = Comp_tones[pos(a)];
    const TN_TMPLT &tb = Comp_tones[pos(b)];
    if (ta.tn1_max == 0 || tb.tn1_max == 0)
        return;
    for (int d = 0; d < kDimensions; ++d) {
        const Window wa = window(ta, d);
        if (wa.lo == 0)
            continue;
        const Window wb = window(tb, d);
        if (CheckSubset(wa, wb) || CheckSkew(wa, wb)) {
            UpdateConflictTbl(a, d, b);
            UpdateConflictTbl(b, d, a);
        }
    }
}

void CheckConflict() {
    for (int a : kRingbacks)
        for (int b : kBusies)
            ConflictTest(a, b);
}

bool listed(const int *list, int id) {
    for (int i = 0; i < kListPlaces && list[i] != 0; ++i)
        if (list[i] == id)
            return true;
    return false;
}

bool ScanTblConflicts() {
    for (const auto &lists : Conflicts) {
        for (int i = 0; i < kListPlaces && lists[0][i] != 0; ++i) {
            const int x = lists[0][i];
            if (listed(lists[1], x) && listed(lists[2], x) && listed(lists[3], x))
                return true;
        }
    }
    return false;
}

void MoveTmplt(int from, int to, int entry) {
    TSF_TONEDEF &src = Build_tones[entry][pos(from)];
    TSF_TONEDEF &dst = Build_tones[entry][pos(to)];
    dst = src;
    dst.td_id = static_cast<unsigned short>(to);
    std::memset(&src, 0, sizeof src);
    src.td_id = static_cast<unsigned short>(from);
}

bool GetSubTidList() {
    if (!g_subsets.next())
        return false;
    g_current_count = g_subsets.size;
    std::memcpy(g_current, g_subsets.g, sizeof g_current);
    return true;
}

// Undoes the previous subset and applies the next; false when none is left.
bool SubstituteTmplt() {
    for (int i = 0; i < g_current_count; ++i)
        MoveTmplt(256, 254, g_current[i] - 1);
    g_current_count = 0;
    if (!GetSubTidList())
        return false;
    for (int i = 0; i < g_current_count; ++i)
        MoveTmplt(254, 256, g_current[i] - 1);
    return true;
}

}  // namespace

int CompileRngBsy() {
    g_subsets = Subsets{};
    g_current_count = 0;
    for (;;) {
        for (int id : {254, 256, 253, 255}) {
            CompileCadence(id);
            CompileFxs(id);
        }
        CheckConflict();
        if (!ScanTblConflicts())
            return kCompileOk;
        ClrConflictTbl();
        if (!SubstituteTmplt())
            return kRingbackConflict;
    }
}

}  // namespace tonebank
