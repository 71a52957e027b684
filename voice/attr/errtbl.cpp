// The voice error texts and vc_errmsgp. A code in the table answers its
// text; any other code is offered to the companion libraries' error-text
// hooks, the fax library's first, then the PBX-integration library's; when
// neither serves it the text is "Unknown error".
#include "kql.h"
#include "vcxx_internal.h"

extern "C" {

// The lookup in vc_errmsgp walks this list from the top and stops at the -1 entry, so a new code
// must go above that entry and -1 can never be a real code. The order of the other entries doesn't
// matter. Codes in the gaps, such as 24 to 64, go on to the hooks.
const VC_ERRTBL vc_errtbl[] = {
    {0, "No error"},
    {1, "System error"},
    {2, "Firmware error"},
    {3, "I/O function timeout"},
    {4, "IOTT structure error"},
    {5, "TPT structure error"},
    {6, "Parameter error"},
    {7, "Device descriptor error"},
    {8, "Function not supported"},
    {9, "Device busy"},
    {10, "Device idle"},
    {11, "Wait-for-rings stopped by user"},
    {12, "Bad/Unsupported WAV File"},
    {13, "Bad XPB structure"},
    {14, "Data format not supported"},
    {15, "Function not implemented"},
    {16, "Invalid Resource Sub Command"},
    {17, "Invalid channel number"},
    {18, "Invalid Resource ID"},
    {19, "No resource available to assign"},
    {20, "Resource DSP error"},
    {21, "Channel in use"},
    {22, "Resource Ack Timeout"},
    {23, "Unsupported Resource Command ID"},
    {65, "Bad Tone Template ID"},
    {66, "Max number of Templates Exists"},
    {67, "Invalid Sub Command Number"},
    {68, "Invalid Channel Number Specified"},
    {69, "Invalid Freq Component Values in Tone Template Description"},
    {70, "Invalid Cadence Component Values in Tone Template Description"},
    {71, "Invalid Ascii Value in Tone Template Description"},
    {72, "Invalid Dig_Type Value in Tone Template Description"},
    {73, "Invalid Message Status Setting"},
    {74, "Invalid Number of Speed/Volume Adjustment Blocks"},
    {75, "Must Specify either SV_SPEEDTBL or SV_VOLUMETBL"},
    {76, "Invalid Table Size Specified"},
    {77, "An Entry in SV_SVMT was out of Range"},
    {78, "Reset to Default was Requested but size was non-zero"},
    {79, "Invalid tg_dflag field in Tone Generation Template"},
    {80, "Invalid Freq Component in Tone Generation Template"},
    {81, "Invalid Amplitude Value in Tone Generation Template"},
    {89, "Blocking Command is in progress"},
    {96, "Command not supported"},
    {97, "Switching Handler Library is busy"},
    {98, "Invalid Switching Handler index number"},
    {99, "Switching Handler Library has not been initialized"},
    {100, "Switching Handler Clock fallback failed"},
    {102, "Switching Handler is not Present"},
    {106, "Invalid Switching Handler Bus Mode"},
    {111, "Invalid local timeslot (Channel)"},
    {112, "Invalid local timeslot type"},
    {113, "External timeslot not supported at current clock rate"},
    {114, "Channel is already connected to TDbus"},
    {115, "Channel is already disconnected from TDbus"},
    {128, "Caller ID info/sub-msg not available"},
    {129, "Caller ID private or blocked"},
    {130, "Caller ID Out of Area"},
    {144, "Unable to locate value in registry"},
    {145, "Filename doesn't exist or not valid TSF"},
    {146, "TSF Data not consolidated"},
    {147, "Feature Disabled"},
    {-1, ""},
};

// Reads the device's last error without clearing it and never answers null. The text belongs to
// the library or to a hook, so the caller must neither free it nor write to it.
char *vc_errmsgp(int dev) {
    // Static, because the pointer outlives the call. It is an array rather than a literal because
    // the return type is a plain char *.
    static char unknown[] = "Unknown error";
    VC_EXTATTR *attr = static_cast<VC_EXTATTR *>(_kq_claim(dev, VC_KEY_EXTATTR));
    // Without a record there is no code to look up, so the hooks are not asked either.
    if (attr == nullptr)
        return unknown;
    // Made signed to compare with errcode. Code 9 stops at "Device busy"; code 200 runs to the end
    // entry and falls through to the hooks.
    const int code = static_cast<int>(attr->lasterr);
    for (const VC_ERRTBL *e = vc_errtbl; e->errcode != -1; ++e) {
        if (e->errcode == code)
            return const_cast<char *>(e->errmsg);
    }
    char *text = nullptr;
    VC_ERRHOOK fax = _fx_errmsgp;
    // A hook serves the code only if it is present, returns non-zero and has set a text. A
    // non-zero return with a null text still moves on to the next hook.
    if (fax != nullptr && fax(dev, &text) != 0 && text != nullptr)
        return text;
    VC_ERRHOOK pbx = _zp7_errmsgp;
    // Cleared again because the fax hook may have stored a pointer and still returned 0. Otherwise
    // that leftover could be answered as the second hook's text.
    text = nullptr;
    if (pbx != nullptr && pbx(dev, &text) != 0 && text != nullptr)
        return text;
    return unknown;
}
}
