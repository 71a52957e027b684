// The main job's ISDN step (see isdn_demo.h).
#include "isdn_demo.h"

#include "cclib.h"
#include "isdnlib.h"

namespace {

// Opens each ISDN line by name, reads its B- and D-channel states and prints them, with the B
// state put into words. A line that fails is reported and counted, and the loop goes on to the
// next. Handles of opened lines are collected and closed together at the end, so the lines stay
// open side by side until all have been queried.
const char *bchan_name(unsigned st) {
    switch (st) {
    case ISDN_IN_SERVICE: return "in service";
    case ISDN_MAINTENANCE: return "maintenance";
    case ISDN_OUT_OF_SERVICE: return "out of service";
    default: return "unknown";
    }
}

// Reports a failed call with the library's error and its text.
int failed(std::FILE *out, const char *what, const std::string &name, int ld) {
    int err = cc_geterror();
    char *text = nullptr;
    cc_ResultMsg(ld, err, &text);
    std::fprintf(out, "kvrn_demo:   %s(%s): failed, error 0x%X (%s)\n", what, name.c_str(), static_cast<unsigned>(err),
                 text ? text : "?");
    return 1;
}

}  // namespace

int kvrn_isdn_demo_run(const std::vector<std::string> &lines, std::FILE *out) {
    int failures = 0;
    std::vector<int> open;
    for (const std::string &name : lines) {
        int ld = -1;
        if (cc_Open(&ld, const_cast<char *>(name.c_str()), 0) != 0) {
            failures += failed(out, "cc_Open", name, ld);
            continue;
        }
        // Recorded before the queries, because a failed query jumps to the next line and this one
        // must still be closed.
        open.push_back(ld);
        unsigned int b = 0, d = 0;
        if (cc_GetBChanState(ld, &b) != 0) {
            failures += failed(out, "cc_GetBChanState", name, ld);
            continue;
        }
        if (cc_GetDChanState(ld, &d) != 0) {
            failures += failed(out, "cc_GetDChanState", name, ld);
            continue;
        }
        std::fprintf(out, "kvrn_demo:   ISDN line %s (interface %u): B channel %u (%s), D channel %u\n", name.c_str(),
                     static_cast<unsigned>(is_ddd2ifc(ld)), b, bchan_name(b), d);
    }
    // Failed closes are counted without a message, so they show in the total below.
    for (int ld : open)
        if (cc_Close(ld) != 0)
            ++failures;
    std::fprintf(out, "kvrn_demo: ISDN step done (%d failures)\n", failures);
    return failures ? 1 : 0;
}
