// Cadence segment selection of a two-level tone: a short off-time (or
// on-time) next to a long one is made equal to it, so that the windows
// describe one level only.
#include "study.h"

namespace lmx {

namespace {

// One pass over v[first .. last]: where one neighbour is more than three
// times the other, `raise` copies the larger over the smaller, otherwise
// the smaller over the larger.
void pass(uint32_t *v, int first, int last, bool raise) {
    for (int i = first; i <= last && i + 1 < kSamples; ++i) {
        int64_t a = static_cast<int32_t>(v[i]), b = static_cast<int32_t>(v[i + 1]);
        if (a > 3 * b) {
            if (raise)
                v[i + 1] = v[i];
            else
                v[i] = v[i + 1];
        }
        a = static_cast<int32_t>(v[i]);
        b = static_cast<int32_t>(v[i + 1]);
        if (b > 3 * a) {
            if (raise)
                v[i] = v[i + 1];
            else
                v[i + 1] = v[i];
        }
    }
}

void select(uint32_t *v, int runs, bool raise) {
    if (!v)
        return;
    pass(v, 1, total, raise);
    for (int k = runs; k >= 1; --k)
        pass(v, 2, k + 3, raise);
}

}  // namespace

}  // namespace lmx

using namespace lmx;

extern "C" void select_f1(unsigned int *v, int runs) { select(v, runs, true); }

extern "C" void select_f3(unsigned int *v, int runs) { select(v, runs, false); }

extern "C" void select_f2(unsigned int *a, unsigned int *b) {
    if (!a || !b)
        return;
    uint64_t offsum = 0;
    int n = 0;
    for (int i = 2; i <= total + 1 && i < kSamples; ++i, ++n)
        offsum += off[i];
    uint32_t meanoff = n ? static_cast<uint32_t>(offsum / static_cast<uint64_t>(n)) : 0;
    uint64_t sa = 0, sb = 0;
    int na = 0, nb = 0;
    for (int i = 2; i <= total + 1 && i < kSamples; ++i) {
        if (off[i] <= meanoff) {
            sa += on[i];
            ++na;
        } else {
            sb += on[i];
            ++nb;
        }
    }
    *a = na ? static_cast<unsigned>(sa / static_cast<uint64_t>(na)) : 0;
    *b = nb ? static_cast<unsigned>(sb / static_cast<uint64_t>(nb)) : 0;
}
