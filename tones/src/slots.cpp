// Working-copy slot helpers: range-checked reads, appends and the download
// invalidation that edits of the build's tone sets cause.
#include "slots.h"

#include <cstring>

namespace tonebank {

int read_slot(int n, TONESET &ts) {
    const TSF_LIBFILEINFO &a = ActiveFileInfo;
    if (n < 0 || n > a.lf_lastindex)
        return TSF_RANGE;
    std::memset(&ts, 0, sizeof ts);
    return tsf_ReadToneSet(a.lf_workfd, n, &ts);
}

int write_slot(int n, const TONESET &ts) { return tsf_WriteToneSet(ActiveFileInfo.lf_workfd, n, &ts); }

int append_slot(const TONESET &ts, int *newindex) {
    TSF_LIBFILEINFO &a = ActiveFileInfo;
    const int n = a.lf_lastindex + 1;
    if (int r = write_slot(n, ts); r != TSF_SUCCESS)
        return r;
    if (newindex != nullptr)
        *newindex = n;
    ++a.lf_info.fi_num_tsets;
    ++a.lf_lastindex;
    return TSF_SUCCESS;
}

void invalidate_download() {
    ActiveFileInfo.lf_info.fi_dnld_valid = 0;
    ActiveFileInfo.lf_info.fi_num_consolidated = 0;
}

}  // namespace tonebank
