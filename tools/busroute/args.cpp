// busroute's command line: the work bits, the base slot and the count,
// checked in int arithmetic so that no value wraps into the bus range.
#include "busroute.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <unistd.h>

namespace busroute {

namespace {

// The analog front end's word in the usage text.
constexpr const char *kAnalogWord = "front ends";

// A decimal number of the whole text within int; false otherwise.
bool decimal(const char *text, long &v) {
    char *end = nullptr;
    errno = 0;
    v = std::strtol(text, &end, 10);
    return errno == 0 && end != text && *end == '\0' && v >= -2147483647L - 1 && v <= 2147483647L;
}

}  // namespace

void usage(const char *program) {
    std::fprintf(stderr, "\nUsage: %s <mode> <base> <count>\n", program);
    std::fprintf(stderr, "\tMode is 1 or more of:-\n");
    std::fprintf(stderr, "\t\t-a: Assign TDBus timeslots to analog %s xmit\n", kAnalogWord);
    std::fprintf(stderr, "\t\t-l: Assign & Listen TDBus timeslots to analog %s\n", kAnalogWord);
    std::fprintf(stderr, "\t\t-d: Assign TDBus timeslots to digital xmit\n");
    std::fprintf(stderr, "\t\t-v: Assign TDBus timeslots to voice channels xmit\n");
    std::fprintf(stderr, "\tBase is:-\n");
    std::fprintf(stderr, "\t\t-bn: Base timeslot value lies between 0 and 2047\n");
    std::fprintf(stderr, "\tCount is:-\n");
    std::fprintf(stderr, "\t\t-cn: Count of timeslots to be assigned (Max 2048)\n");
}

int parse_args(int argc, char **argv, AssignTx &req) {
    if (argc < 2)
        return -1;
    long base = 0, count = 0;
    bool base_ok = true, count_ok = false;
    opterr = 0;
    optind = 1;
    for (int c; (c = getopt(argc, argv, "b:c:dval?")) != -1;) {
        switch (c) {
        case 'd': req.mode |= kModeDigital; break;
        case 'v': req.mode |= kModeVoice; break;
        case 'a': req.mode |= kModeAnalog; break;
        case 'l': req.mode |= kModeAnalog | kModeListen; break;
        case 'b': base_ok = decimal(optarg, base); break;
        case 'c': count_ok = decimal(optarg, count); break;
        default: return -1;
        }
    }
    if (req.mode == 0) {
        std::fprintf(stderr, "\nERROR: Invalid mode\n");
        return -1;
    }
    if (!base_ok || base < 0 || base > kBusSlots - 1) {
        std::fprintf(stderr, "\nERROR: Invalid base value\n");
        return -1;
    }
    if (!count_ok || count < 1 || count > kBusSlots || base + count > kBusSlots) {
        std::fprintf(stderr, "\nERROR: Invalid count\n");
        return -1;
    }
    req.base = static_cast<int>(base);
    req.top = static_cast<int>(base + count - 1);
    return 0;
}

}  // namespace busroute
