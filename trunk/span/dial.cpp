// Pulse dialling of a shared-stream time slot, the signalling pattern sent
// as a dial string, and the basic-rate test of a device name.
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "span.h"

extern "C" {

int ntk_dial(int dev, char *dialstr, int tmo) {
    using namespace tki;
    Entry tr(dev, "ntk_dial");
    NTK_DEVSTRUCT *d = timeslot_op(dev);
    if (!d)
        return tr.ret(-1);
    std::size_t len = dialstr ? std::strlen(dialstr) : 0;
    if (len == 0)
        return tr.ret(0);
    if (len > 32 || tmo < 0) {
        errno = EINVAL;
        return tr.ret(-1);
    }
    // Length-prefixed: L and the first four characters in the command, the rest as data.
    unsigned char seq[33];
    seq[0] = static_cast<unsigned char>(len);
    std::memcpy(seq + 1, dialstr, len);
    unsigned char params[5] = {};
    std::memcpy(params, seq, std::min<std::size_t>(5, len + 1));
    SubCmd c{NTT_PDDIGS};
    c.params = params;
    if (len > 4) {
        c.data = seq + 5;
        c.datasz = static_cast<int>(len - 4);
    }
    c.evt = 0x204C;
    c.async = tmo == 0;
    c.timeout = tmo;
    return tr.ret(run(dev, d, c));
}

int tk_sigpatfcn(int devh, int tmo, TK_SIGPATINFO *sigpatinfop) {
    tki::Entry tr(devh, "tk_sigpatfcn");
    if (!sigpatinfop) {
        errno = EINVAL;
        return tr.ret(-1);
    }
    const TK_SIGPATINFO &p = *sigpatinfop;
    char text[128];
    std::snprintf(text, sizeof text, "Gx%Xx%Xx%Xx%Xx%Xx%Xx%Xx%Xx%X", p.wait_pattern, p.wait_delay, p.repeat,
                  p.sig_pattern1 & 0xFF, p.sig_delay1, p.sig_pattern2 & 0xFF, p.sig_delay2, p.sig_pattern3 & 0xFF,
                  p.sig_delay3);
    return tr.ret(tk_dial(devh, text, tmo));
}

int isbri(int dev) {
    const char *name = ATDV_NAMEP(dev);
    return name && name != AT_FAILUREP && std::strstr(name, "bri") ? 1 : 0;
}
}
