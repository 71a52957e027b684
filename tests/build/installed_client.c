/* A C program built against the installed tree only: one call into each
 * library, checked. */
#include <coffer.h>
#include <kql.h>
#include <kvos.h>
#include <tlg.h>

#include <stdio.h>
#include <string.h>

/* Calls one function of each library in turn and returns 1 at the first wrong answer with a
   message on stderr naming the call, so a failed run shows which library is at fault; when all
   four answer as expected it prints the coffer version and returns 0. */
int main(void) {
    char path[256];
    if (!kvrn_path("/dev/null", path, sizeof path) || strcmp(path, "/dev/null") != 0) {
        fprintf(stderr, "kvrn_path: %s\n", path);
        return 1;
    }
    TLG_HANDLE module = 0;
    if (TlgGetModuleHandle("client", &module) != 0) {
        fprintf(stderr, "TlgGetModuleHandle failed\n");
        return 1;
    }
    /* AT_FAILURE is the right answer here, because this program has opened no device 12345. */
    if (ATDV_LASTERR(12345) != AT_FAILURE) {
        fprintf(stderr, "ATDV_LASTERR of an unknown device answered\n");
        return 1;
    }
    const char *version = NULL;
    if (CofferGetVersion(&version) != COFFER_OK || !version || !strstr(version, "libcoffer")) {
        fprintf(stderr, "CofferGetVersion failed\n");
        return 1;
    }
    puts(version);
    return 0;
}
