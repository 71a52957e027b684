// Voice channels: one transmit slot each and, for channels whose board has
// the echo canceller, a reference slot right after it; the count of those
// extra slots is kept in .sctsbase (never written through a link planted at
// its name). Also the trace listing of the feature
// words of a board whose name begins with "csp".
#include "channels.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>

#include "kql.h"
#include "kvfixedfile.h"
#include "tki.h"
#include "vcxx.h"
#include "vcxx_bus.h"

namespace busroute {

namespace {

// Gives a voice board's channels their transmit slots by filling a ChannelFamily with callbacks
// and handing it to assign_channels. The info callback stores the device's feature words in one
// local record that the trace and after_advance callbacks read, so it has to run before them for
// the same channel. Channels that need a reference take a second slot, and these extras are added
// to the number in .sctsbase once the board is done. Bit 0x80 of the board word asks for a
// reference by itself, while bit 0x100 counts only together with bit 0x20 of ft_misc. prCSPoptions
// stands apart: it prints feature words and assigns nothing.
bool needs_reference(const FEATURE_TABLE &ft) {
    return (ft.ft_e2p_brd_cfg & 0x80) || ((ft.ft_e2p_brd_cfg & 0x100) && (ft.ft_misc & 0x20));
}

int open_voice(const char *name) { return vc_open(name, 0); }

// The first value of .sctsbase: 0 when the file is missing; exits when it
// is unreadable or out of range.
int read_sctsbase(const char *path) {
    FILE *f = std::fopen(path, "r");
    if (!f)
        return 0;
    char word[16] = {};
    // The width of 15 leaves room for the terminator in word. strtol stops at the first character
    // that is no digit, so "12abc" gives 12, while an empty file or a word without a leading
    // number is refused below.
    const int got = std::fscanf(f, "%15s", word);
    std::fclose(f);
    char *end = nullptr;
    errno = 0;
    const long v = got == 1 ? std::strtol(word, &end, 10) : 0;
    if (got != 1 || end == word || errno != 0) {
        std::fprintf(stderr, "Unable to read base time slot from file %s\n", path);
        throw Exit{1};
    }
    if (v < 0 || v > kBusSlots) {
        std::fprintf(stderr, "Incorrect base TDBUS timeslot %ld\n", v);
        throw Exit{1};
    }
    return static_cast<int>(v);
}

}  // namespace

void add_sctsbase(Run &run, int extra) {
    // The old value is read, and its file closed, before Replace opens the same path: a stored 24
    // with 6 extra slots is written back as 30, and a missing file counts as 0.
    const int value = read_sctsbase(run.sctsbase) + extra;
    FILE *f = kvrn::fopen_fixed(run.sctsbase, kvrn::FixedMode::Replace);
    if (!f) {
        std::fprintf(stderr, "Unable to open file %s for update\n", run.sctsbase);
        throw Exit{1};
    }
    const bool written = std::fprintf(f, "%d", value) > 0;
    // fclose stands first in the condition so that the file is closed even when the write failed;
    // it also reports buffered data that could not be written out.
    if (std::fclose(f) != 0 || !written) {
        std::fprintf(stderr, "Unable to update base time slot info to a file %s\n", run.sctsbase);
        throw Exit{1};
    }
}

void assigntxdx(Run &run, const VoxCfgInf &rec) {
    CTEX_DEVINFO info{};
    int total = 0, extra = 0;
    ChannelFamily fam;
    fam.open = open_voice;
    fam.close = vc_close;
    fam.info = [&info](int dev) {
        // Cleared for each device, so that no feature words of the channel before remain in the
        // shared record.
        info = CTEX_DEVINFO{};
        if (vc_getctexinfo(dev, &info) == -1)
            return Info::Failed;
        const unsigned mode = info.ctex_ct_devinfo.ct_busmode;
        // Bus modes 1 and 6 give Go. Any other mode gives Leave, which is kept apart from the
        // Failed of a refused query.
        return mode == 1 || mode == 6 ? Info::Go : Info::Leave;
    };
    fam.info_msg = "%s: vc_getctexinfo ERROR: %d: %s -- Board Ignored\n";
    fam.unassign = vc_unassignxmitslot;
    fam.assign = vc_assignxmitslot;
    fam.read = vc_getxmitslot;
    fam.assign_msg = "%s: vc_assignxmitslot ERROR: %d: %s: SCTS = %d\n";
    fam.read_msg = "%s: vc_getxmitslot ERROR: %d: %s: SCTS = %d\n";
    fam.trace = [&](int, int c, const char *name, int actual) {
        std::printf("chan = %d %s\tbase = %d\tactual = %d\t", c, name, run.req.base, actual);
        std::printf("e2p_cfg = %x\t", info.ctex_feature_table.ft_e2p_brd_cfg);
        std::printf("misc = %x\n", info.ctex_feature_table.ft_misc);
        return true;
    };
    fam.before_advance = [&](int, const char *) {
        ++total;
        return true;
    };
    fam.after_advance = [&](int dev, int c, const char *name) {
        if (!needs_reference(info.ctex_feature_table))
            return;
        // The reference slot may lie past top, never past the bus.
        check_range(run, name, false);
        int slot = run.req.base;
        SC_TSINFO ts{1, &slot};
        if (vc_assignxmitslotecr(dev, &ts, kPassword) == -1) {
            log_slot_failure(run, "%s: test_assignxmitslotecr ERROR: %d: %s: SCTS = %d\n", dev, name, run.req.base);
            return;
        }
        if (isTraceOn()) {
            // Starts at -1, a value no slot has, before the library reports the slot it really
            // holds.
            int actual = -1;
            SC_TSINFO back{1, &actual};
            if (vc_getxmitslotecr(dev, &back) == -1) {
                log_slot_failure(run, "%s: vc_getxmitslotecr ERROR: %d: %s: SCTS = %d\n", dev, name, run.req.base);
                return;
            }
            std::printf("chEC = %d %s\tbase = %d\tactual = %d\n", c, name, run.req.base, actual);
        }
        // top moves along with base so that a reference slot does not use up the room meant for
        // voice slots: base 11 and top 34 become 12 and 35, still 23 apart. A refused assignment
        // returned earlier and changes neither these nor the counts.
        ++run.req.base;
        ++run.req.top;
        ++total;
        ++extra;
    };
    // When assign_channels gives false, neither .sctsbase nor the success message is written.
    if (!assign_channels(run, rec, fam))
        return;
    if (extra > 0)
        add_sctsbase(run, extra);
    std::fprintf(stderr, "Assigned %d TDBus time slots successfully for VOICE device %s\n", total, rec.vox_name);
}

int prCSPoptions(Run &run, const VoxCfgInf &rec) {
    int bd = tk_open(const_cast<char *>(rec.vox_name), 0);
    if (bd == -1) {
        open_failed(rec.vox_name);
        return -1;
    }
    // The board is opened just to learn that it can be; the feature words come from its channel
    // devices.
    tk_close(bd);
    for (int c = 0; c < rec.vox_nchn; ++c) {
        char name[kChanNameSize];
        if (!channel_name_or_log(run, rec, c, name))
            return -1;
        int dev = vc_open(name, 0);
        if (dev == -1) {
            open_failed(name);
            // A channel that does not open is passed over, while a failed query or an unsuitable
            // bus mode ends the whole listing with -1.
            continue;
        }
        CTEX_DEVINFO info{};
        if (vc_getctexinfo(dev, &info) == -1) {
            log_failure(run, "%s: vc_getctexinfo ERROR: %d: %s -- Board Ignored\n", dev, name);
            // Closed after the logging, which still takes the device handle.
            vc_close(dev);
            return -1;
        }
        const unsigned mode = info.ctex_ct_devinfo.ct_busmode;
        if (mode != 1 && mode != 6) {
            vc_close(dev);
            return -1;
        }
        std::printf("chan = %d\t", c);
        std::printf("e2p_cfg = %x\t", info.ctex_feature_table.ft_e2p_brd_cfg);
        std::printf("misc = %x\n", info.ctex_feature_table.ft_misc);
        vc_close(dev);
    }
    return 0;
}

}  // namespace busroute
