// The far end of a call to a line the generic core holds through libucis,
// in a process of its own over libtki alone: opens LINE, places an
// asynchronous call to NUMBER, reports the call's progress one line each,
// waits until the other side disconnects, then drops and releases the call
// and closes the line. Exit status 0 when every step worked.
//   sim_far_end LINE NUMBER
//   far end: alerting / far end: connected / far end: disconnected 0xCAUSE
//   far end: released
#include <cstdio>

#include "cclib.h"
#include "kql.h"

namespace {

constexpr unsigned kAsync = 0x8000;
constexpr long kWaitMs = 10000;

int fail(const char *what) {
    std::printf("far end: %s failed, error 0x%X\n", what, static_cast<unsigned>(cc_geterror()));
    std::fflush(stdout);
    return 1;
}

// One line of progress: the text, and the value in hexadecimal when given.
void say(const char *what, long value = -1) {
    if (value < 0)
        std::printf("far end: %s\n", what);
    else
        std::printf("far end: %s 0x%lX\n", what, static_cast<unsigned long>(value));
    std::fflush(stdout);
}

// Reports the call's events until the disconnect; its cause, or -1 when
// the call ended otherwise or nothing came in time.
long follow(int ld) {
    while (kq_waitevt(kWaitMs) != -1) {
        long dev = kq_getevtdev(), type = kq_getevttype(), err = kq_getevterr();
        _kq_remevt();
        if (dev != ld)
            continue;
        switch (type) {
        case CCEV_ALERTING: say("alerting"); break;
        case CCEV_CONNECTED: say("connected"); break;
        case CCEV_DISCONNECTED: say("disconnected", err); return err;
        case CCEV_TASKFAIL: say("task failure", err); return -1;
        default: break;
        }
    }
    say("no disconnect came");
    return -1;
}

}  // namespace

int main(int argc, char **argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s LINE NUMBER\n", argv[0]);
        return 2;
    }
    int ld = -1;
    if (cc_Open(&ld, argv[1], 0) != 0)
        return fail("cc_Open");
    CRN crn = 0;
    int status = 0;
    if (cc_MakeCall(ld, &crn, argv[2], nullptr, 0, kAsync) != 0) {
        status = fail("cc_MakeCall");
    } else if (follow(ld) < 0) {
        status = 1;
    } else if (cc_DropCall(crn, 16, 0) != 0) {
        status = fail("cc_DropCall");
    }
    if (crn != 0) {
        if (cc_ReleaseCall(crn) != 0)
            status = fail("cc_ReleaseCall");
        else if (status == 0)
            say("released");
    }
    if (cc_Close(ld) != 0)
        status = fail("cc_Close");
    return status;
}
