// kvrn_demo [NAME...]: binds each driver name and shows a round trip.
// kvrn_demo --voice BOARD...: opens voice boards and channels with libvcxx
// and puts the first channel to work.
// kvrn_demo --media CHANNEL DIR: plays a WAVE and a VOX file on the channel
// and records a WAVE file, all in DIR.
// kvrn_demo --tones CHANNEL: writes a tone-set file and shows the first open
// of the channel applying it.
// kvrn_demo --channels A B: joins two voice channels on the bus, plays a
// tone, dials and collects digits.
// kvrn_demo --trunk BOARD FAR: opens a trunk board's time slots and shows
// the signalling bits they send arriving on the board looped to it.
// kvrn_demo --learn CHANNEL DIR: learns and classifies a generated tone that
// kvsim plays on the channel's line (the signal written into DIR).
// kvrn_demo --isdn LINE...: opens ISDN lines and shows their B- and
// D-channel states.
// kvrn_demo --voxcfg FILE: opens every voice board and channel the driver
// configuration file names.
// kvrn_demo --isdncall CALLING CALLED FILE: places a call from one ISDN line
// to the line looped to it, answers, drops and releases it under a trace of
// the calling line written to FILE.
// kvrn_demo --store: shows the records firmpush published in the shared
// store of $KVRNCFGPATH; --store-claim answers 0 when that location's keys
// are free for a store of its own, --store-remove removes that store.
#include <cstring>

#include "demo.h"
#include "channels_demo.h"
#include "learn_demo.h"
#include "isdn_call_demo.h"
#include "isdn_demo.h"
#include "media_demo.h"
#include "store_demo.h"
#include "tones_demo.h"
#include "trunk_demo.h"
#include "voxcfg_demo.h"

int main(int argc, char **argv) {
    if (argc > 1 && std::strcmp(argv[1], "--voice") == 0) {
        std::vector<std::string> boards(argv + 2, argv + argc);
        if (boards.empty())
            boards.emplace_back("vcxxB1");
        return kvrn_voice_demo_run(boards, stdout);
    }
    if (argc > 1 && std::strcmp(argv[1], "--media") == 0)
        return kvrn_media_demo_run(argc > 2 ? argv[2] : "vcxxB1C2", argc > 3 ? argv[3] : "/tmp", stdout);
    if (argc > 1 && std::strcmp(argv[1], "--tones") == 0)
        return kvrn_tones_demo_run(argc > 2 ? argv[2] : "vcxxB1C1", stdout);
    if (argc > 1 && std::strcmp(argv[1], "--channels") == 0)
        return kvrn_channels_demo_run(argc > 2 ? argv[2] : "vcxxB1C1", argc > 3 ? argv[3] : "vcxxB1C2", stdout);
    if (argc > 1 && std::strcmp(argv[1], "--trunk") == 0)
        return kvrn_trunk_demo_run(argc > 2 ? argv[2] : "tkiB1", argc > 3 ? argv[3] : "tkiB2", stdout);
    if (argc > 1 && std::strcmp(argv[1], "--learn") == 0)
        return kvrn_learn_demo_run(argc > 2 ? argv[2] : "vcxxB1C1", argc > 3 ? argv[3] : "/tmp", stdout);
    if (argc > 1 && std::strcmp(argv[1], "--isdn") == 0) {
        std::vector<std::string> lines(argv + 2, argv + argc);
        if (lines.empty())
            lines = {"tkiB1T1", "tkiB1T2"};
        return kvrn_isdn_demo_run(lines, stdout);
    }
    if (argc > 2 && std::strcmp(argv[1], "--voxcfg") == 0)
        return kvrn_voxcfg_demo_run(argv[2], stdout);
    if (argc > 1 && std::strcmp(argv[1], "--isdncall") == 0)
        return kvrn_isdn_call_demo_run(argc > 2 ? argv[2] : "tkiB1T1", argc > 3 ? argv[3] : "tkiB2T1",
                                       argc > 4 ? argv[4] : "/tmp/isdncall.trace", stdout);
    if (argc > 1 && std::strcmp(argv[1], "--store") == 0)
        return kvrn_store_demo_run(stdout);
    if (argc > 1 && std::strcmp(argv[1], "--store-claim") == 0)
        return kvrn_store_claim(stdout);
    if (argc > 1 && std::strcmp(argv[1], "--store-remove") == 0)
        return kvrn_store_remove(stdout);
    return kvrn_demo_run(argc, argv, stdout);
}
