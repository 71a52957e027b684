// Analog front ends: one transmit slot per front end of a voice channel;
// with -l and -v together each channel's voice side and its front end are
// also made to listen to each other.
#include "channels.h"

#include <cstdio>

#include "kql.h"
#include "sctools.h"
#include "vcxx.h"
#include "vcxx_bus.h"

namespace busroute {

// Fills in the analog calls for assign_channels, which does the looping. The lambdas hold run by
// reference and read the base when called, so they see it advance.
void assigntxag(Run &run, const VoxCfgInf &rec) {
    ChannelFamily fam;
    fam.open = [](const char *n) { return vc_open(n, 0); };
    fam.board_open_msg = "Open failed #: %s\n";
    fam.close = vc_close;
    fam.info = [](int dev) {
        CT_DEVINFO info{};
        if (vc_getctinfo(dev, &info) == -1)
            return Info::Failed;
        // Leave ends the whole board without a message or a summary, not just this channel.
        if (info.ct_busmode != 1 && info.ct_busmode != 6)
            return Info::Leave;
        // Family 2 in mode 1 is left even when its network type is 3; everything else needs type
        // 3.
        if ((info.ct_devfamily == 2 && info.ct_devmode == 1) || info.ct_nettype != 3)
            return Info::Leave;
        return Info::Go;
    };
    fam.info_msg = "%s: vc_getctinfo ERROR: %d: %s -- Board Ignored\n";
    fam.unassign = ag_unassignxmitslot;
    fam.assign = ag_assignxmitslot;
    fam.read = ag_getxmitslot;
    fam.assign_msg = "%s: ag_assignxmitslot ERROR: %d: %s: SCTS = %d\n";
    fam.read_msg = "%s: ag_getxmitslot ERROR: %d: %s: SCTS = %d\n";
    // Runs only when tracing. It also reads the voice side's slot, and a failure there returns
    // false, which keeps the base from advancing.
    fam.trace = [&run](int dev, int c, const char *name, int actual) {
        std::fprintf(stderr, "chAG = %d %s\tbase = %d\tactual = %d\n", c, name, run.req.base, actual);
        int voice = -1;
        SC_TSINFO ts{1, &voice};
        if (vc_getxmitslot(dev, &ts) == -1) {
            log_slot_failure(run, "%s: vc_getxmitslot ERROR: %d: %s: SCTS = %d\n", dev, name, run.req.base);
            return false;
        }
        std::fprintf(stderr, "chVX = %d\tbase = %d\tactual = %d\n", c, run.req.base, voice);
        return true;
    };
    // Option -l sets only the analog and listen bits, so the voice bit has to come from a separate
    // -v.
    if ((run.req.mode & kModeListen) && (run.req.mode & kModeVoice))
        fam.before_advance = [&run](int dev, const char *name) {
            // Both ends are the same device, told apart by the type arguments. Any existing route
            // is undone first, and only the new route's result decides whether the base moves on.
            nr_scunroute(dev, kScAnalog, dev, kScVoice, 0);
            if (nr_scroute(dev, kScAnalog, dev, kScVoice, 0) == -1) {
                log_slot_failure(run, "%s: nr_scroute ERROR: %d: %s: SCTS = %d\n", dev, name, run.req.base);
                return false;
            }
            return true;
        };
    if (assign_channels(run, rec, fam))
        std::fprintf(stderr, "Assigned %d TDBus time slots successfully for Analog VOICE device %s\n", rec.vox_nchn,
                     rec.vox_name);
}

}  // namespace busroute
