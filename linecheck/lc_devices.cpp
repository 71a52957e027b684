// Device opening and the arming of the lines.
#include "lc_devices.h"

#include "lc_state.h"
#include "sctools.h"

#include <kql.h>
#include <vcxx.h>

#include <cstdio>
#include <cstdlib>

namespace {
// The ISDN line's device type on the bus, which the route functions refuse.
constexpr uint16_t kScIsdnLine = 3;
constexpr uint8_t kScFullDuplex = 0;
}  // namespace

const char *lc_line_error(int dev) {
    char *msg = nullptr;
    // The text is found in two steps, the device's last cause value and then its message. A
    // failure of the lookup gives an empty string, so callers can print the result with %s without
    // a null check.
    if (cc_ResultMsg(dev, cc_CauseValue(dev), &msg) != 0 || msg == nullptr)
        return "";
    return msg;
}

int tkiOpen() {
    LineState &s = lc_state();
    std::printf("Opening tki devices...\n");
    char name[32];
    std::snprintf(name, sizeof name, "%s%d", s.bdtype, s.brd);
    if (cc_Open(&s.tkidev, name, 0) != 0) {
        std::printf("Error opening device %s\n", name);
        return 1;
    }
    return 0;
}

int isdnOpen() {
    LineState &s = lc_state();
    std::printf("Opening isdn devices...\n");
    for (int n = 1; n <= s.maxtki; ++n) {
        char name[40];
        // Lines are named from 1 but stored from 0, so line n has its handle in isdndev[n - 1].
        std::snprintf(name, sizeof name, "%s%dT%d", s.bdtype, s.brd, n);
        if (cc_Open(&s.isdndev[n - 1], name, 0) != 0) {
            // A failed open leaves 0 in the slot rather than whatever the call put there. Lines
            // opened before it stay open, and the later ones are not tried.
            s.isdndev[n - 1] = 0;
            std::printf("\tError opening %s\n", name);
            return 1;
        }
    }
    return 0;
}

int KQLInit() {
    int mode = 0;
    if (kq_setparm(0, KQ_PARM_MODE, &mode) != 0) {
        std::printf("kq_setparm of KQL failed\n");
        return 1;
    }
    return 0;
}

int voxOpen() {
    LineState &s = lc_state();
    std::printf("Opening vox devices...\n");
    // Each voice board name covers four channels. A 30-channel board takes eight names, otherwise
    // six. With 30 channels and board 2, first is 9, and i = 29 gives board 9 + 7 = 16, channel 2.
    const int first = s.maxvox == 30 ? (s.brd - 1) * 8 + 1 : (s.brd - 1) * 6 + 1;
    for (int i = 0; i < s.maxvox; ++i) {
        char name[40];
        std::snprintf(name, sizeof name, "vcxxB%dC%d", first + i / 4, i % 4 + 1);
        const int dev = vc_open(name, 0);
        if (dev < 0) {
            std::printf("\tError opening %s\n", name);
            std::fflush(stdout);
            std::exit(1);
        }
        s.voxdev[i] = dev;
    }
    return 0;
}

int TDbusConnect() {
    LineState &s = lc_state();
    for (int i = 0; i < s.maxtki; ++i) {
        // Line i is paired with voice channel i in both directions, so isdnOpen and voxOpen must
        // have filled both arrays for every index below maxtki.
        if (nr_scroute(s.isdndev[i], kScIsdnLine, s.voxdev[i], kScVoice, kScFullDuplex) != 0) {
            std::printf("Error routing for ts = %d \n", i);
            std::fflush(stdout);
            std::exit(1);
        }
        // The progress dot goes to stderr, which is unbuffered, so it appears at once without a
        // newline.
        std::fputc('.', stderr);
    }
    std::printf("\n");
    return 0;
}

int InitiateWaitCall() {
    LineState &s = lc_state();
    for (int i = 0; i < s.maxtki; ++i) {
        // Each line hands over the address of its own CallRefNum slot, and the asynchronous wait
        // returns without a call having arrived. On a failure the lines armed before it stay
        // armed.
        if (cc_WaitCall(s.isdndev[i], &s.CallRefNum[i], s.wtcall[i], -1, EV_ASYNC) != 0) {
            std::printf("ERROR: starting WaitCall:  %s\n", lc_line_error(s.isdndev[i]));
            return 1;
        }
    }
    return 0;
}
