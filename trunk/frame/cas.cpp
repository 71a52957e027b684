// The CAS signalling-template message coder: the size of each request and
// answer by its message code, and the copy of that many bytes; and the
// 16-bit byte swap of the old driver's trunk code.
#include <cstring>

#include "cas.h"

namespace tki {

int cas_request_size(unsigned code) {
    switch (code) {
    case 0: return 14;
    case 1: return 20;
    case 2: return 26;
    case 3:
    case 4:
    case 5:
    case 7:
    case 8:
    case 9: return 4;
    case 6: return 6;
    default: return -1;
    }
}

int cas_answer_size(unsigned code) {
    if (code <= 6 || code == 9)
        return 6;
    if (code == 7 || code == 8)
        return 32;
    if (code == 106 || code == 107)
        return 12;
    return -1;
}

}  // namespace tki

extern "C" {

int _tk_castencode(void *msgp, void *encmsgbufp) {
    if (!msgp)
        return -1;
    int n = tki::cas_request_size(*static_cast<unsigned char *>(msgp));
    if (n > 0 && encmsgbufp && encmsgbufp != msgp)
        std::memcpy(encmsgbufp, msgp, static_cast<size_t>(n));
    return n;
}

int _tk_castdecode(void *msgp, void *decmsgbufp) {
    if (!msgp)
        return -1;
    int n = tki::cas_answer_size(*static_cast<unsigned char *>(msgp));
    if (n > 0 && decmsgbufp && decmsgbufp != msgp)
        std::memmove(decmsgbufp, msgp, static_cast<size_t>(n));
    return n;
}

unsigned short _dv_xchg(unsigned short w) { return static_cast<unsigned short>((w & 0xFF) << 8 | w >> 8); }
}
