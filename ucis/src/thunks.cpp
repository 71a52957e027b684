// Conversion of call references between the core's 16-bit form and the
// ISDN 32-bit form: bits 0-9 stay, bits 10-15 travel to bits 26-31.
#include "adapter.h"
#include "ucis_entries.h"

extern "C" {

int ucis_CRNThunk16to32(unsigned short crn16, int *crn32p) {
    unsigned v = (crn16 & 0x3FFu) | ((crn16 & 0xFC00u) << 16);
    if (crn32p)
        *crn32p = static_cast<int>(v);
    ucis::trace(ucis::Label::Exit, 0, 0, "ucis_CRNThunk16to32", "return h32=0x%X", v);
    return 0;
}

int ucis_CRNThunk32to16(int crn32, unsigned short *crn16p) {
    unsigned u = static_cast<unsigned>(crn32);
    unsigned v = (u & 0x3FFu) | ((u >> 16) & 0xFC00u);
    if (crn16p)
        *crn16p = static_cast<unsigned short>(v);
    ucis::trace(ucis::Label::Exit, 0, 0, "ucis_CRNThunk32to16", "return h16=0x%X", v);
    return 0;
}

}  // extern "C"
