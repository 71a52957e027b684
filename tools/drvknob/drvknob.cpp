// drvknob's run (see drvknob.h): the word, the master list, the module's
// counted devices, the block read from the device files, then the requests
// the word asks for.
#include "drvknob.h"

#include "drvsteps.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include <kvbytes.h>

namespace {
// Maps the argument word to an action, counts the module's devices, builds the block from the
// device files and sends the driver requests. The count comes first because it sets the size of
// the block and is what drvknob_read_boards checks its own totals against. The block then carries
// everything act needs: the module requests take it whole, and each_board reads the names back out
// of it. No request is sent unless the block was read without error.
enum class Action { Start, Stop, ModuleStart, ModuleStop, Check };

Action action_of(const char *word) {
    if (std::strcmp(word, "start") == 0)
        return Action::Start;
    if (std::strcmp(word, "stop") == 0)
        return Action::Stop;
    if (std::strcmp(word, "cq_start") == 0)
        return Action::ModuleStart;
    if (std::strcmp(word, "cq_stop") == 0)
        return Action::ModuleStop;
    // Any other word is accepted and means a dry run: the files are read and the counts compared,
    // but act sends nothing and gives 0.
    return Action::Check;
}

std::string board_name(const uint8_t *block, size_t i) {
    const char *p = reinterpret_cast<const char *>(block + gn::kEntrySize + i * gn::kBoardSize + gn::kBoardName);
    // strnlen bounds the read to the field, so a name that fills it needs no terminator.
    return std::string(p, strnlen(p, gn::kBoardNameSize));
}

// Every board of the block started or stopped; refusals are reported and
// the next board follows.
void each_board(const char *pname, const uint8_t *block, bool start) {
    // Taken from the block's own entry, which holds the number of boards stored.
    const size_t n = kvrn::get_u32le(block + gn::kEntryCount);
    for (size_t i = 0; i < n; ++i) {
        const std::string name = board_name(block, i);
        // A refusal is printed and leaves the exit status alone; just the module requests in act
        // can make it -1.
        if ((start ? gn_startbd(name.c_str()) : gn_stopbd(name.c_str())) != 0)
            std::printf("%s: ERROR:%d cannot %s board:%s\n", pname, gn_errno, start ? "start" : "stop", name.c_str());
    }
}

// The requests of the word; 0, or -1 after a refused module request.
int act(const char *pname, Action a, uint8_t *block) {
    switch (a) {
    case Action::Start:
    case Action::ModuleStart:
        // The module is started before its boards. Stop goes the other way round, boards first and
        // the module last.
        if (gn_startpm(block) != 0) {
            std::printf("%s: ERROR:%d: cannot start PM:%s\n", pname, gn_errno, kSramModule);
            return -1;
        }
        if (a == Action::Start)
            each_board(pname, block, true);
        else
            std::printf("Use <startbd> to start boards.\n");
        return 0;
    case Action::Stop:
    case Action::ModuleStop:
        if (a == Action::Stop)
            each_board(pname, block, false);
        if (gn_stoppm(block) != 0) {
            std::printf("%s: ERROR:%d: cannot stop PM:%s\n", pname, gn_errno, kSramModule);
            // ModuleStop leaves the boards as they are, hence the hint when the module is refused;
            // Stop has already tried them itself.
            if (a == Action::ModuleStop)
                std::printf("Make sure board is stopped through <stopbd>.\n");
            return -1;
        }
        return 0;
    case Action::Check: return 0;
    }
    return 0;
}
}  // namespace

int drvknob_main(int argc, char **argv) {
    const char *pname = argv[0];
    if (argc != 2) {
        std::printf("%s: ERROR: bad arg count\n", pname);
        std::printf("usage: %s <start|stop>\n", pname);
        return -1;
    }
    const Action a = action_of(argv[1]);
    const char *mfile = drv_master_path();
    cf_mentry *list = drv_read_master(pname, mfile);
    if (!list)
        return -1;
    uint8_t pdc[gn::kEntrySize] = {};
    std::memcpy(pdc + gn::kEntryName, kSramModule, std::strlen(kSramModule));
    // Flag 1 limits the count to rows in use, the same choice drvknob_read_boards makes. The
    // module name has to be in pdc already, because the count looks it up there.
    if (int r = cf_cntpmdevs(list, pdc, 1); r != 0) {
        std::printf("%s: PM:%s: ERROR:%d bad count\n", pname, kSramModule, r);
        std::free(list);
        return -1;
    }
    const size_t n = kvrn::get_u32le(pdc + gn::kEntryCount);
    // Has to be zeroed: names are copied in without terminators, and bytes that are not written
    // must read as 0.
    auto *block = static_cast<uint8_t *>(std::calloc(1, gn::block_size(n)));
    if (!block) {
        std::printf("%s: cannot allocate memory\n", pname);
        std::free(list);
        return -1;
    }
    int r = drvknob_read_boards(pname, list, block, pdc, n);
    if (r != 0)
        std::printf("%s: PM:%s: ERROR:%d cannot get data\n", pname, kSramModule, r);
    else
        r = act(pname, a, block);
    std::free(block);
    std::free(list);
    // The reader's codes 1 to 3 appear in the message above but leave the program as -1.
    return r == 0 ? 0 : -1;
}
