// The voice library's entry tsf_GetTSF (looked up by that plain name after
// the library is loaded): when tone-set support is on, opens the configured
// file through the editing path, hands its consolidated download and the
// call-progress parameters it implies to the caller, and leaves the library
// idle with its working copy and scratchpad removed.
#include <cstring>

#include "tonebank.h"

namespace {

constexpr int kMinDropOut = 10;  // longer dial-tone drop-outs are stored

int finish(int result) {
    tsf_CloseFile();
    tsf_ExitApp();
    return result;
}

bool is_dial_tone(unsigned id) { return id >= 250 && id <= 252; }

// Everything but the disconnect switch; 16 when support is off.
int load(TN_TMPLT *t, VC_CAP *cap) {
    if (tsf_IsTSFInEffect() != 0)
        return TSF_NOSUPPORT;
    char path[256];
    if (tsf_GetTSFFileName(path) != TSF_SUCCESS)
        return TSF_IOERR;
    if (tsf_InitApp() != TSF_SUCCESS)
        return TSF_IOERR;
    TSF_FILEINFO fi;
    const int r = tsf_OpenFile(path, &fi, 0);
    if (r != TSF_SUCCESS && r != TSF_READONLY) {
        tsf_ExitApp();
        return r;
    }
    if (fi.fi_dnld_valid == 0)
        return finish(TSF_NODNLD);
    if (int e = tsf_GetDownloadData(t); e != TSF_SUCCESS)
        return finish(e);
    if (int e = tsf_SetCAP(t, cap); e != TSF_SUCCESS)
        return finish(e);
    return finish(TSF_SUCCESS);
}

}  // namespace

extern "C" {

int tsf_GetMaxDTDropOut(int *dropout) {
    if (dropout == nullptr)
        return TSF_BADARGS;
    int index = 0;
    for (int start = 0; start <= 0xFFFF; start = index + 1) {
        if (tsf_GetTonesetNameForBuild(static_cast<unsigned short>(start), &index, nullptr) != TSF_SUCCESS)
            break;
        TSF_TONEDEF tones[TSF_NUM_TONES];
        if (int r = tsf_GetTonesetData(index, tones); r != TSF_SUCCESS)
            return r;
        for (const TSF_TONEDEF &d : tones) {
            const int off = d.td_off + d.td_offdev;
            if (is_dial_tone(d.td_id) && off > *dropout)
                *dropout = off;
        }
    }
    return TSF_SUCCESS;
}

int tsf_SetCAP(TN_TMPLT *, VC_CAP *cap) {
    if (cap == nullptr)
        return TSF_BADARGS;
    std::memset(cap, 0, sizeof *cap);
    int dropout = 0;
    if (int r = tsf_GetMaxDTDropOut(&dropout); r != TSF_SUCCESS)
        return r;
    if (dropout > kMinDropOut)
        cap->ca_dtn_deboff = static_cast<unsigned short>(dropout);
    return TSF_SUCCESS;
}

int tsf_GetTSF(TN_TMPLT *t, int *disconnectp, VC_CAP *cap) {
    if (t == nullptr || cap == nullptr)
        return TSF_BADARGS;
    const int r = load(t, cap);
    // Only a full load and the switched-off answer set the disconnect
    // switch; every other return leaves it alone.
    if ((r == TSF_SUCCESS || r == TSF_NOSUPPORT) && disconnectp != nullptr)
        *disconnectp = tsf_IsDisconnectInEffect() == 0 ? 1 : 0;
    return r;
}
}
