// The main job's trunk step (see trunk_demo.h).
#include "trunk_demo.h"

#include <cerrno>
#include <cstring>
#include <vector>

#include "kql.h"
#include "tki.h"
#include "tki_ntk.h"

namespace {

// A result of zero or less counts as a failure and is printed here, so callers only test the sign.
int open_dev(const std::string &name, std::FILE *out) {
    int d = tk_open(const_cast<char *>(name.c_str()), 0);
    if (d <= 0)
        std::fprintf(out, "kvrn_demo:   tk_open(%s): failed, errno %d (%s)\n", name.c_str(), errno,
                     std::strerror(errno));
    return d;
}

}  // namespace

int kvrn_trunk_demo_run(const std::string &board, const std::string &far, std::FILE *out) {
    int failures = 0;
    // Both boards are tried before either result is judged, so that one run reports both failures.
    int bd = open_dev(board, out), fbd = open_dev(far, out);
    if (bd <= 0 || fbd <= 0)
        return 1;
    long n = ATDV_SUBDEVS(bd);
    std::fprintf(out, "kvrn_demo:   board %s: trunk board (device type 0x%lx), %ld time slots, looped to %s\n",
                 board.c_str(), ATDV_TYPE(bd), n, far.c_str());
    char **names = nATTK_TSNAMES(bd);
    char **far_names = nATTK_TSNAMES(fbd);
    std::vector<int> near, remote;
    // The index is bounded by the board's slot count and by 32, and a missing name table on either
    // side skips the loop altogether.
    for (long i = 0; i < n && i < 32 && names && far_names; ++i) {
        if (!names[i] || !far_names[i])
            continue;
        // A pair is kept only when both ends opened, so near[i] and remote[i] are the two ends of
        // one looped slot even after some were skipped.
        int a = open_dev(names[i], out), b = open_dev(far_names[i], out);
        if (a <= 0 || b <= 0) {
            ++failures;
            continue;
        }
        near.push_back(a);
        remote.push_back(b);
    }
    std::fprintf(out, "kvrn_demo:   opened %zu time slots of %s and %zu of %s\n", near.size(), board.c_str(),
                 remote.size(), far.c_str());
    for (size_t i = 0; i < near.size(); ++i) {
        // The index starts at 0, so the first pair sends A alone, the second A and B, and so on in
        // turn. Neighbouring slots therefore differ, and a crossed slot would show.
        unsigned short bits = i % 2 ? TKB_ABIT | TKB_BBIT : TKB_ABIT;
        if (tk_settssig(near[i], bits, TKA_SETMSK) != 0) {
            ++failures;
            continue;
        }
        // The sent bits are taken from the upper half of the low byte and the received bits from
        // its lower half: 0x31 would mean 3 sent and 1 received.
        long sent = ATTK_TSSGBIT(near[i]), got = ATTK_TSSGBIT(remote[i]);
        std::fprintf(out, "kvrn_demo:   %-10s sends 0x%lx; %-10s receives 0x%lx\n", ATDV_NAMEP(near[i]), sent >> 4,
                     ATDV_NAMEP(remote[i]), got & 0x0F);
        if (sent >> 4 != bits || (got & 0x0F) != bits)
            ++failures;
    }
    // Each comparison adds 0 or 1, so a close that fails is counted and the remaining ones still
    // run. The slots go before their boards.
    for (int d : near)
        failures += tk_close(d) != 0;
    for (int d : remote)
        failures += tk_close(d) != 0;
    failures += tk_close(bd) != 0;
    failures += tk_close(fbd) != 0;
    std::fprintf(out, "kvrn_demo: trunk step done (%d failures)\n", failures);
    return failures == 0 ? 0 : 1;
}
