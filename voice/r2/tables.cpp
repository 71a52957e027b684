// The signal frequencies of MFC R2 (each signal two of six frequencies, in
// the two-out-of-six order of the recommendation) and of the second set
// that r2_protocol 2 selects for both directions.
#include "r2.h"

extern "C" {

int r2_protocol = 1;

// Forward signals 1..15 over 1380, 1500, 1620, 1740, 1860 and 1980 Hz, the lower first.
const R2_SIGFREQ fsig[R2_NSIG] = {
    {1380, 1500}, {1380, 1620}, {1500, 1620}, {1380, 1740}, {1500, 1740}, {1620, 1740}, {1380, 1860}, {1500, 1860},
    {1620, 1860}, {1740, 1860}, {1380, 1980}, {1500, 1980}, {1620, 1980}, {1740, 1980}, {1860, 1980},
};

// Backward signals 1..15 over 1140, 1020, 900, 780, 660 and 540 Hz, the higher first.
const R2_SIGFREQ bsig[R2_NSIG] = {
    {1140, 1020}, {1140, 900}, {1020, 900}, {1140, 780}, {1020, 780}, {900, 780}, {1140, 660}, {1020, 660},
    {900, 660},   {780, 660},  {1140, 540}, {1020, 540}, {900, 540},  {780, 540}, {660, 540},
};

const R2_SIGFREQ socsig[R2_NSOCSIG] = {
    {700, 900},  {700, 1100},  {900, 1100},  {700, 1300},  {900, 1300},  {1100, 1300},
    {700, 1500}, {900, 1500},  {1100, 1500}, {1300, 1500}, {1500, 1700}, {700, 1700},
    {900, 1700}, {1300, 1700}, {1100, 1700}, {1700, 0},    {1900, 0},
};
}

namespace vcx::r2 {

namespace {
const R2_SIGFREQ *row(const R2_SIGFREQ *table, int n, int id) {
    int i = id - kFirstId;
    return i >= 0 && i < n ? &table[i] : nullptr;
}
}  // namespace

bool protocol_ok() { return r2_protocol == 1 || r2_protocol == 2; }

int last_forward() { return r2_protocol == 2 ? kFirstId + R2_NSOCSIG - 1 : kFirstId + R2_NSIG - 1; }

const R2_SIGFREQ *forward_row(int id) {
    return r2_protocol == 2 ? row(socsig, R2_NSOCSIG, id) : row(fsig, R2_NSIG, id);
}

const R2_SIGFREQ *backward_row(int id) {
    return r2_protocol == 2 ? row(socsig, R2_NSOCSIG, id) : row(bsig, R2_NSIG, id);
}

}  // namespace vcx::r2
