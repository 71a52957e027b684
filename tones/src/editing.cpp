// Editing the tone sets of the working copy: change, duplicate, add, delete,
// mark for the build, and the download records. A change of what the build
// includes makes the download invalid; a deleted set keeps its slot until
// the next save drops it.
#include <cstring>

#include "slots.h"

using namespace tonebank;

namespace {

// Rewrites the whole set with only its mark changed. Invalidation comes last, so a failed read or
// write leaves the download as it was; setting a mark the set already has still invalidates.
int set_build_mark(int n, unsigned short mark) {
    TONESET ts;
    if (int r = read_slot(n, ts); r != TSF_SUCCESS)
        return r;
    ts.ts_names.nm_inbuild = mark;
    if (int r = write_slot(n, ts); r != TSF_SUCCESS)
        return r;
    invalidate_download();
    return TSF_SUCCESS;
}

}  // namespace

extern "C" {

int tsf_ModifyToneset(int n, TSF_TSETNAME *names, const TSF_TONEDEF *tones) {
    if (names == nullptr && tones == nullptr)
        return TSF_BADARGS;
    TONESET ts;
    if (int r = read_slot(n, ts); r != TSF_SUCCESS)
        return r;
    if (names != nullptr) {
        // This writes into the caller's struct, which then shows the stored mark whatever it held
        // before.
        names->nm_inbuild = ts.ts_names.nm_inbuild;  // the build mark never changes here
        ts.ts_names = *names;
    }
    if (tones != nullptr) {
        // Names don't enter the download, so only new tones of a marked set invalidate it. The
        // stored mark decides, even when names were passed as well.
        if (ts.ts_names.nm_inbuild)
            invalidate_download();
        std::memcpy(ts.ts_tones, tones, sizeof ts.ts_tones);
    }
    return write_slot(n, ts);
}

int tsf_DuplicateToneset(int n, TSF_TSETNAME *names, int *newindex) {
    if (names == nullptr)
        return TSF_BADARGS;
    TONESET ts;
    if (int r = read_slot(n, ts); r != TSF_SUCCESS)
        return r;
    // An unmarked copy leaves the build as it was, so the download stays valid. The caller's
    // struct is cleared too.
    names->nm_inbuild = 0;
    ts.ts_names = *names;
    return append_slot(ts, newindex);
}

int tsf_AddToneset(int *newindex, const TSF_TSETNAME *names, const TSF_TONEDEF *tones) {
    if (names == nullptr || tones == nullptr)
        return TSF_BADARGS;
    TONESET ts;
    // Zeroing first leaves the deleted flag and the spare bytes at 0.
    std::memset(&ts, 0, sizeof ts);
    ts.ts_kind = 1;
    ts.ts_size = TSF_TSET_SIZE;
    ts.ts_version = TSF_VERSION2;
    std::memcpy(ts.ts_tones, tones, sizeof ts.ts_tones);
    ts.ts_names = *names;
    ts.ts_names.nm_inbuild = 0;
    return append_slot(ts, newindex);
}

int tsf_DeleteToneset(int n) {
    TONESET ts;
    if (int r = read_slot(n, ts); r != TSF_SUCCESS)
        return r;
    ts.ts_deleted = 1;
    ts.ts_names.nm_inbuild = 0;
    invalidate_download();
    if (int r = write_slot(n, ts); r != TSF_SUCCESS)
        return r;
    TSF_FILEINFO &fi = ActiveFileInfo.lf_info;
    // The count must not drop below zero. lf_lastindex stays, because the slot is still there and
    // later sets keep their indexes.
    if (fi.fi_num_tsets > 0)
        --fi.fi_num_tsets;
    return TSF_SUCCESS;
}

int tsf_MarkTonesetForBuild(int n) { return set_build_mark(n, 1); }

int tsf_RemoveTonesetFromBuild(int n) { return set_build_mark(n, 0); }

int tsf_GetDownloadData(TN_TMPLT *t) { return tsf_ReadDnldData(ActiveFileInfo.lf_workfd, t); }

int tsf_PutDownloadData(const TN_TMPLT *t, int count, int dialtone) {
    // The records written are counted by fi_num_dnld, not by count, which is only noted in the
    // file information. The valid flag is set only after the write has worked.
    if (int r = tsf_WriteDnldData(ActiveFileInfo.lf_workfd, t); r != TSF_SUCCESS)
        return r;
    TSF_FILEINFO &fi = ActiveFileInfo.lf_info;
    fi.fi_dnld_valid = 1;
    fi.fi_num_consolidated = static_cast<unsigned short>(count);
    fi.fi_dialtone = static_cast<unsigned char>(dialtone);
    return TSF_SUCCESS;
}
}
