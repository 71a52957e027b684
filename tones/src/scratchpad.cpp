// The scratchpad: tone sets copied out of the working copy (cut and paste
// between files), kept from the first open until tsf_ExitApp.
#include <cstring>

#include "slots.h"

using namespace tonebank;

extern "C" {

// Copies whole tone-set records between the working copy and a second file, where lf_scratchcount
// is both the next free slot and the upper bound for pasting. Adding clears nm_inbuild in the copy
// only, so the source slot keeps its flag. The count moves on only after a successful write, so a
// failed add leaves the next slot number unchanged.
int tsf_AddToScratchpad(int n, int *sindex) {
    TSF_LIBFILEINFO &a = ActiveFileInfo;
    TONESET ts;
    if (int r = read_slot(n, ts); r != TSF_SUCCESS)
        return r;
    ts.ts_names.nm_inbuild = 0;
    if (int r = tsf_WriteToneSet(a.lf_scratchfd, a.lf_scratchcount, &ts); r != TSF_SUCCESS)
        return r;
    if (sindex != nullptr)
        *sindex = a.lf_scratchcount;
    ++a.lf_scratchcount;
    ++a.lf_scratchadds;
    return TSF_SUCCESS;
}

int tsf_DeleteScratchpad(void) {
    TSF_LIBFILEINFO &a = ActiveFileInfo;
    for (int s = 0; s < a.lf_scratchcount; ++s) {
        TONESET ts;
        std::memset(&ts, 0, sizeof ts);
        if (int r = tsf_ReadToneSet(a.lf_scratchfd, s, &ts); r != TSF_SUCCESS)
            return r;
        ts.ts_deleted = 0;
        if (int r = tsf_WriteToneSet(a.lf_scratchfd, s, &ts); r != TSF_SUCCESS)
            return r;
    }
    // Reached only when every slot was rewritten; an earlier failure keeps the old count.
    a.lf_scratchcount = 0;
    return TSF_SUCCESS;
}

int tsf_PasteFromScratchpad(int s, int *newindex) {
    TSF_LIBFILEINFO &a = ActiveFileInfo;
    if (s < 0 || s >= a.lf_scratchcount)
        return TSF_RANGE;
    TONESET ts;
    std::memset(&ts, 0, sizeof ts);
    if (int r = tsf_ReadToneSet(a.lf_scratchfd, s, &ts); r != TSF_SUCCESS)
        return r;
    // The set lands after the last slot: with lf_lastindex 4 it becomes slot 5.
    return append_slot(ts, newindex);
}
}
