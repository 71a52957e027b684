// A second process for the kvsim tests of user events: opens a channel,
// answers "ready", waits up to 5 s for one event and prints its type and
// data ("event TYPE DATA"), or "none".
#include <cstdio>
#include <string>

#include "kql.h"
#include "vcxx_internal.h"

int main(int argc, char **argv) {
    const char *name = argc > 1 ? argv[1] : "vcxxB1C1";
    int ch = vc_open(name, 0);
    std::printf("%s\n", ch > 0 ? "ready" : "no");
    std::fflush(stdout);
    if (ch <= 0)
        return 1;
    int rc = 1;
    if (kq_waitevt(5000) != -1) {
        const char *p = static_cast<const char *>(kq_getevtdatap());
        std::string data(p ? p : "", p ? static_cast<size_t>(kq_getevtlen()) : 0);
        std::printf("event %lx %s\n", static_cast<long>(kq_getevttype()), data.c_str());
        rc = 0;
    } else {
        std::printf("none\n");
    }
    std::fflush(stdout);
    vc_close(ch);
    return rc;
}
