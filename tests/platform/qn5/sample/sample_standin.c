/*
 * A small stand-in used by the frame's own tests: a device library with an
 * open, a dial, a name getter, an entry without arguments and an entry that
 * calls another entry of the same library.
 */
#include "qn5_standin.h"

int smp_open(const char *name, int flags) {
    return (int)qn5_call("smp_open", 1, "%s,%d", name ? name : "(null)", flags);
}

#ifndef SMP_LACKS_DIAL
int smp_dial(int dev, const char *digits, unsigned short mode) {
    return (int)qn5_call("smp_dial", 0, "%d,%s,%hu", dev, digits ? digits : "(null)", mode);
}
#endif

char *smp_name(int dev) {
    static char dflt[] = "smpB1C1";
    return (char *)qn5_call_ptr("smp_name", dflt, "%d", dev);
}

int smp_init(void) { return (int)qn5_call("smp_init", 0, NULL); }

/* Opens by way of this library's own smp_open, never a same-named function of
 * the program that loaded it. */
int smp_reopen(const char *name) {
    qn5_record("smp_reopen", "%s", name ? name : "(null)");
    return smp_open(name, 0);
}
