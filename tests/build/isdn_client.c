/* An ISDN application built against the installed tree that includes
 * cclib.h alone: the asynchronous mode of its calls comes with it. A restart
 * of a line that was never opened is refused. */
#include <cclib.h>

#include <stdio.h>

int main(void) {
    const int never_opened = 100;
    if (cc_Restart(never_opened, EV_ASYNC) != -1) {
        fprintf(stderr, "cc_Restart of a line never opened succeeded\n");
        return 1;
    }
    printf("EV_ASYNC 0x%X\n", (unsigned)EV_ASYNC);
    return 0;
}
