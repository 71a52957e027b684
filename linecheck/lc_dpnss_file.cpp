// The DPNSS services' table, their selection and the loading of their
// element scripts (see lc_dpnss.h).
#include "lc_dpnss.h"

#include "lc_commands.h"

#include <cstring>

namespace {

constexpr int kScriptLine = 256;  // a script line holds at most 255 characters

// Each row pairs its block count with its failure text: the two-block rows carry one because only
// a two-block load can come back false. The flag and the buffer are reached through the LineState
// passed in, so the table itself holds no state.
const DpnssService kServices[] = {
    {1, 2, &LineState::intrusion_flag, [](LineState &s) { return s.intru_iebuf; }, 39,
     "Enter Intrusion IE path\\filename.", "Set Intrude msg O.K..", "Set Intrude msg N.G.."},
    {2, 1, &LineState::SdiversionL_flag, [](LineState &s) { return s.divertL_iebuf; }, 43,
     "Enter Local Diversion IE path\\filename.", "Set Local Diversion msg O.K..", nullptr},
    {3, 1, &LineState::SdiversionR_flag, [](LineState &s) { return s.divertR_iebuf; }, 43,
     "Enter Remote Diversion IE path\\filename.", "Set Remote Diversion msg O.K..", nullptr},
    {4, 2, &LineState::Ovirtual_flag, [](LineState &s) { return s.virtualO_iebuf; }, 43,
     "Enter Virtual Call(Out) IE path\\filename.", "Set virtual call OUT msg O.K..", "Set virtual call OUT msg N.G.."},
    {5, 1, &LineState::Ivirtual_flag, [](LineState &s) { return s.virtualI_iebuf; }, 43,
     "Enter Virtual Call(In) IE path\\filename.", "Set Virtual Call IN msg O.K..", nullptr},
    {69, 2, &LineState::transfer_flag, [](LineState &s) { return s.transfer_iebuf; }, 43,
     "Enter Transfer Call IE path\\filename.", "Set Transfer Call O.K..", "Set Transfer call msg N.G.."},
};

}  // namespace

const DpnssService *lc_dpnss_service(int choice) {
    for (const DpnssService &svc : kServices)
        if (svc.choice == choice)
            return &svc;
    return nullptr;
}

void lc_dpnss_select(LineState &s, const DpnssService *svc) {
    // The match is by address, so svc must be a pointer obtained from lc_dpnss_service; a copy of
    // a row would match nothing and clear every flag.
    for (const DpnssService &other : kServices)
        s.*other.flag = &other == svc ? 1 : 0;
}

bool lc_read_script_line(std::FILE *f, char *buf, int cap) {
    if (std::fgets(buf, cap, f) == nullptr)
        return false;
    const size_t len = std::strlen(buf);
    if (len > 0 && buf[len - 1] == '\n') {
        buf[len - 1] = '\0';
        return true;
    }
    // With cap 256, a 300-character line leaves its first 255 characters in buf and this loop
    // drops the other 45 and the line end. A last line that ends without a line end also comes
    // here and stops at once.
    for (int c = std::fgetc(f); c != EOF && c != '\n'; c = std::fgetc(f)) {
    }
    return true;
}

bool lc_dpnss_load(std::FILE *f, IE_BLK *blocks, int n) {
    char line[kScriptLine];
    if (n == 1) {
        while (lc_read_script_line(f, line, sizeof line))
            set_msg(&blocks[0], line);
        return true;
    }
    std::memset(blocks, 0, sizeof *blocks * n);
    int filled = 0;
    // The index moves on only when set_msg returns 1, so a line that gives another result leaves
    // the same block for the next line. Results 0, 1, 1 fill blocks 0 and 1, and the rest of the
    // file stays unread.
    while (filled < n && lc_read_script_line(f, line, sizeof line))
        filled += set_msg(&blocks[filled], line) == 1 ? 1 : 0;
    return filled == n;
}

bool lc_dpnss_load_service(LineState &s, const DpnssService &svc, std::FILE *f) {
    IE_BLK *blocks = svc.buffer(s);
    IE_BLK scratch[2];
    // The copy also seeds the one-block load, which does not zero its block: a script without
    // lines then puts back the old contents and counts as loaded. scratch has room for two blocks,
    // the largest count in the table.
    std::memcpy(scratch, blocks, sizeof *blocks * svc.blocks);
    if (!lc_dpnss_load(f, scratch, svc.blocks))
        return false;
    std::memcpy(blocks, scratch, sizeof *blocks * svc.blocks);
    return true;
}
