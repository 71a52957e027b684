// kvrn_ucis_demo ADAPTER DEVICE FAR_END FAR_LINE [NUMBER]: the stand-in
// core loads the adapter, opens the generic DEVICE and answers the call the
// FAR_END program places from FAR_LINE, then shows the generic events.
#include <cstdio>

#include "ucis_demo.h"

int main(int argc, char **argv) {
    if (argc != 5 && argc != 6) {
        std::fprintf(stderr, "usage: %s ADAPTER DEVICE FAR_END FAR_LINE [NUMBER]\n", argv[0]);
        return 2;
    }
    UcisDemoArgs a{argv[1], argv[2], argv[3], argv[4], argc == 6 ? argv[5] : "5551234"};
    return kvrn_ucis_demo_run(a, stdout);
}
