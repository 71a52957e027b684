// The remembered digit count of an incoming call and the more-information
// result computed from it.
#include <cstring>

#include "adapter.h"
#include "incoming.h"

namespace ucis {

int FillIncomingInfoBuf(unsigned crn, int value) { return cc_SetIncomingCallInfo(crn, value) == 0 ? 0 : -1; }

int GetIncomingCallElm(unsigned crn, int *value) {
    // Works on a copy, so a failed look-up leaves *value alone. The pointer is read first and must
    // not be null.
    unsigned v = static_cast<unsigned>(*value);
    if (cc_GetIncomingCallInfo(crn, &v) != 0)
        return -1;
    *value = static_cast<int>(v);
    return 0;
}

int CloseIncomingCall_Crn(unsigned crn) { return cc_DeleteIncomingCallInfo(crn) == 0 ? 0 : -1; }

// Compares the digits received with the count asked for. With a count of 4, seven digits give
// 0x557, four give 0x556, and two give 0x559 if the element is 0xA1, otherwise 0x55B.
int FillIncomingCallsInfo(int linedev, unsigned crn, const unsigned char *ies, int ies_len, int infoid) {
    int count = 0;  // defined when no count was remembered
    if (GetIncomingCallElm(crn, &count) != 0) {
        trace(Label::Error, linedev, crn, "FillIncomingCallsInfo", " GetIncomingCallElm failed");
        return -1;
    }
    char number[48] = {};
    int r = infoid == 264 ? cc_GetDNIS(crn, number) : cc_GetANI(crn, number);
    number[sizeof number - 1] = '\0';
    // A number that cannot be read counts as empty, so with a remembered count of 0 the result is
    // 0x556.
    int length = r != 0 ? 0 : static_cast<int>(std::strlen(number));
    int cause;
    if (length > count)
        cause = 0x557;
    else if (length == count)
        cause = 0x556;
    else if (ies && ies_len > 1 && ies[1] == 0xA1)
        cause = length >= 1 ? 0x559 : 0x55B;
    else
        cause = 0x55B;
    trace(Label::Exit, linedev, crn, "FillIncomingCallsInfo", " return cause=0x%X", static_cast<unsigned>(cause));
    return cause;
}

}  // namespace ucis
