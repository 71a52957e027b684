// The shared channel loop of the assigners, and the trunk span assigner
// built on it.
#include "channels.h"

#include <cstdio>

#include "kql.h"
#include "tki.h"

namespace busroute {

// The message is a run-time format, so its conversions must match this argument order: string,
// int, string. Call it before closing dev, as the error code and text are fetched from the device.
void log_failure(Run &run, const char *msg, int dev, const char *name) {
    logerr(run, msg, name, static_cast<int>(ATDV_LASTERR(dev)), ATDV_ERRMSGP(dev));
}

void log_slot_failure(Run &run, const char *msg, int dev, const char *name, int slot) {
    logerr(run, msg, name, static_cast<int>(ATDV_LASTERR(dev)), ATDV_ERRMSGP(dev), slot);
}

// The slot about to be used is the base itself, so 2047 still passes and 2048 ends the run.
// Without against_top only the bus limit counts.
void check_range(const Run &run, const char *name, bool against_top) {
    if ((against_top && run.req.base > run.req.top) || run.req.base > kBusSlots - 1) {
        std::fprintf(stderr, "%s: ERROR assigning TDBus timeslots.  Too many needed.\n", name);
        throw Exit{1};
    }
}

bool channel_name_or_log(Run &run, const VoxCfgInf &rec, int c, char *name) {
    // Callers count channels from 0, channel_name from 1.
    if (channel_name(rec, c + 1, name))
        return true;
    logerr(run, "%s: ERROR: channel device name over %d characters -- Board Ignored\n", rec.vox_name,
           static_cast<int>(kChanNameSize - 1));
    return false;
}

// Failures come in two kinds: a bad name, a failed information call or Leave ends the board and
// returns false, while other channel failures skip to the next channel. The base moves only for a
// channel that passed every step.
bool assign_channels(Run &run, const VoxCfgInf &rec, const ChannelFamily &fam) {
    int bd = fam.open(rec.vox_name);
    if (bd == -1) {
        if (fam.board_open_msg)
            std::fprintf(stderr, fam.board_open_msg, rec.vox_name);
        open_failed(rec.vox_name);
        return false;
    }
    // The board is opened only to prove that it can be; the channels are opened under their own
    // names.
    fam.close(bd);
    for (int c = 0; c < rec.vox_nchn; ++c) {
        char name[kChanNameSize];
        if (!channel_name_or_log(run, rec, c, name))
            return false;
        int dev = fam.open(name);
        if (dev == -1) {
            open_failed(name);
            continue;
        }
        switch (fam.info(dev)) {
        case Info::Failed:
            log_failure(run, fam.info_msg, dev, name);
            fam.close(dev);
            return false;
        case Info::Leave: fam.close(dev); return false;
        case Info::Go: break;
        }
        check_range(run, name, true);
        // The call takes a pointer to the slot number, so it gets a copy and the run's base is
        // never exposed to it.
        int slot = run.req.base;
        SC_TSINFO ts{1, &slot};
        // Releases whatever slot the channel held before giving it the new one.
        fam.unassign(dev, kPassword);
        if (fam.assign(dev, &ts, kPassword) == -1) {
            log_slot_failure(run, fam.assign_msg, dev, name, run.req.base);
            fam.close(dev);
            continue;
        }
        // Tracing is more than output: a failed read-back or trace call skips the advance below.
        if (isTraceOn()) {
            int actual = -1;
            SC_TSINFO back{1, &actual};
            if (fam.read(dev, &back) == -1) {
                log_slot_failure(run, fam.read_msg, dev, name, run.req.base);
                fam.close(dev);
                continue;
            }
            if (!fam.trace(dev, c, name, actual)) {
                fam.close(dev);
                continue;
            }
        }
        // An unset hook tests false and is skipped, so families fill in only what they need.
        if (fam.before_advance && !fam.before_advance(dev, name)) {
            fam.close(dev);
            continue;
        }
        // With base 10 and three channels of which the second cannot be opened, the first gets 10,
        // the third 11, and the base ends at 12.
        ++run.req.base;
        if (fam.after_advance)
            fam.after_advance(dev, c, name);
        fam.close(dev);
    }
    // Reached even if single channels were skipped, or if the record has no channels.
    return true;
}

void assigntxdt(Run &run, const VoxCfgInf &rec) {
    ChannelFamily fam;
    // The cast is there because tk_open takes a non-const name.
    fam.open = [](const char *n) { return tk_open(const_cast<char *>(n), 0); };
    fam.close = tk_close;
    fam.info = [](int dev) {
        CT_DEVINFO info{};
        if (tk_getctinfo(dev, &info) == -1)
            return Info::Failed;
        return info.ct_busmode == 1 || info.ct_busmode == 6 ? Info::Go : Info::Leave;
    };
    fam.info_msg = "%s: tk_getctinfo ERROR: %d: %s -- Board Ignored\n";
    fam.unassign = tk_unassignxmitslot;
    fam.assign = tk_assignxmitslot;
    fam.read = tk_getxmitslot;
    fam.assign_msg = "%s: tk_assignxmitslot ERROR: %d: %s: SCTS = %d\n";
    fam.read_msg = "%s: tk_getxmitslot ERROR: %d: %s: SCTS = %d\n";
    // Called before the advance, so the base printed is the slot just requested, to be compared
    // with the one read back. It never holds the base back.
    fam.trace = [&run](int, int c, const char *name, int actual) {
        std::printf("chan = %d %s\tbase = %d\tactual = %d\n", c, name, run.req.base, actual);
        return true;
    };
    if (assign_channels(run, rec, fam))
        std::printf("Assigned %d TDBus time slots successfully for TKI device %s\n", rec.vox_nchn, rec.vox_name);
}

}  // namespace busroute
