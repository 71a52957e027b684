// Listing the tone sets of the open file: by number (from 1) or index (from
// 0), the tone definitions of one set, the sets marked for the build, and a
// search by model name.
#include <strings.h>

#include <cstring>

#include "slots.h"

using namespace tonebank;

extern "C" {

// With null names this only tests whether the slot can be read; a failure leaves names untouched.
int tsf_KGetTonesetName(int n, TSF_TSETNAME *names) {
    TONESET ts;
    if (int r = read_slot(n, ts); r != TSF_SUCCESS)
        return r;
    if (names != nullptr)
        *names = ts.ts_names;
    return TSF_SUCCESS;
}

int tsf_GetTonesetName(int number, int *index, TSF_TSETNAME *names) {
    // With lf_lastindex 4 the numbers run from 1 to 5; with -1, an empty file, even 1 is past the
    // end. Deleted sets keep their numbers, so a caller counting up must skip TSF_DELETED, not
    // stop there.
    if (number < 1 || number > ActiveFileInfo.lf_lastindex + 1)
        return TSF_ENDOFLIST;
    if (int r = tsf_KGetTonesetName(number - 1, names); r != TSF_SUCCESS)
        return r;
    if (index != nullptr)
        *index = number - 1;
    return TSF_SUCCESS;
}

int tsf_GetTonesetData(int n, TSF_TONEDEF *tones) {
    TONESET ts;
    if (int r = read_slot(n, ts); r != TSF_SUCCESS)
        return r;
    // The caller needs room for all TSF_NUM_TONES definitions.
    if (tones != nullptr)
        std::memcpy(tones, ts.ts_tones, sizeof ts.ts_tones);
    return TSF_SUCCESS;
}

int tsf_GetTonesetNameForBuild(unsigned short start, int *index, TSF_TSETNAME *names) {
    // Index 0 is also a valid hit, so only the return code tells whether a set was found.
    if (index != nullptr)
        *index = 0;
    // The search includes start itself; to continue, callers pass the last index plus one, as
    // tsf_GetMaxDTDropOut does.
    for (int n = start; n <= ActiveFileInfo.lf_lastindex; ++n) {
        TONESET ts;
        const int r = read_slot(n, ts);
        if (r == TSF_DELETED)
            continue;
        if (r != TSF_SUCCESS)
            return r;
        if (ts.ts_names.nm_inbuild == 1) {
            if (names != nullptr)
                *names = ts.ts_names;
            if (index != nullptr)
                *index = n;
            return TSF_SUCCESS;
        }
    }
    return TSF_ENDOFLIST;
}

int tsf_FindToneset(const char *model, int *index, unsigned char *found, TSF_TSETNAME *names) {
    if (model == nullptr || found == nullptr)
        return TSF_BADARGS;
    *found = 0;
    // The loop has no bound of its own and ends at TSF_ENDOFLIST. No match is still a success,
    // with found at 0; among equal names the lowest number wins.
    for (int number = 1;; ++number) {
        TSF_TSETNAME nm;
        int at = 0;
        const int r = tsf_GetTonesetName(number, &at, &nm);
        if (r == TSF_ENDOFLIST)
            return TSF_SUCCESS;
        if (r == TSF_DELETED)
            continue;
        if (r != TSF_SUCCESS)
            return r;
        // The extra zero byte ends a model name that fills its whole field, which strcasecmp would
        // otherwise read past.
        char stored[TSF_NAME_LEN + 1] = {};
        std::memcpy(stored, nm.nm_model, TSF_NAME_LEN);
        if (strcasecmp(model, stored) == 0) {
            *found = 1;
            if (index != nullptr)
                *index = at;
            if (names != nullptr)
                *names = nm;
            return TSF_SUCCESS;
        }
    }
}
}
