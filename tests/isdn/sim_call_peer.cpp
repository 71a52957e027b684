// The called side of a kvsim ISDN call in a process of its own: opens the
// line named on the command line, waits synchronously for one call, alerts
// and answers it, waits until the caller disconnects, drops and releases the
// call and closes the line. Prints one line of results:
//   wait=R dnis=NUMBER accept=R answer=R disconnected=0xERR drop=R release=R close=R
#include <cstdio>

#include "cclib.h"
#include "kql.h"

int main(int argc, char **argv) {
    if (argc != 2)
        return 2;
    int ld = -1;
    if (cc_Open(&ld, argv[1], 0) != 0) {
        std::printf("open failed: %d\n", cc_geterror());
        return 1;
    }
    CRN crn = 0;
    int wait = cc_WaitCall(ld, &crn, nullptr, 10, 0);
    char dnis[64] = "";
    if (wait == 0)
        cc_GetDNIS(crn, dnis);
    int accept = wait == 0 ? cc_AcceptCall(crn, 0, 0) : -1;
    int answer = accept == 0 ? cc_AnswerCall(crn, 0, 0) : -1;
    long disconnected = -1;
    while (answer == 0 && kq_waitevt(10000) != -1) {
        long type = kq_getevttype(), err = kq_getevterr();
        _kq_remevt();
        if (type == CCEV_DISCONNECTED) {
            disconnected = err;
            break;
        }
    }
    int drop = disconnected >= 0 ? cc_DropCall(crn, 16, 0) : -1;
    int release = drop == 0 ? cc_ReleaseCall(crn) : -1;
    int close = cc_Close(ld);
    std::printf("wait=%d dnis=%s accept=%d answer=%d disconnected=0x%lX drop=%d release=%d close=%d\n", wait, dnis,
                accept, answer, static_cast<unsigned long>(disconnected), drop, release, close);
    std::fflush(stdout);
    return release == 0 && close == 0 ? 0 : 1;
}
