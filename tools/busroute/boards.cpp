// Station-interface boards on a span line (routing slots on T1 spans, then
// conferencing slots) and conferencing boards (one block of conferencing
// slots), each given as one block from the base.
#include "busroute.h"

#include <cstdio>
#include <cstring>

#include "channels.h"
#include "kql.h"
#include "lqi.h"
#include "mxr.h"

namespace busroute {

namespace {

constexpr int kTsRoute = 1, kTsConf = 2;
// The model words of the allocation summaries.
constexpr const char *kStationWord = "PST", *kConferenceWord = "PCN";

// Tests the block's last slot, not the one after it: with base 100 and top 131, 32 slots fit and
// 33 do not. The bus limit is tested separately because top can grow during a run.
bool block_fits(const Run &run, int n) {
    return run.req.base + n - 1 <= run.req.top && run.req.base + n - 1 < kBusSlots;
}

}  // namespace

// Takes up to two consecutive blocks from the base. With base 0, 24 routing and 32 conferencing
// slots occupy 0 to 23 and 24 to 55, leaving the base at 56.
void alloctsmsi(Run &run, const VoxCfgInf &rec) {
    char name[32];
    // Copies sizeof name bytes, so this array must stay the same size as vox_name.
    std::memcpy(name, rec.vox_name, sizeof name);
    int dev = lq_open(name, 0);
    if (dev == -1) {
        open_failed(name);
        return;
    }
    int total = 0;
    unsigned short n = 0;
    // Asked on every board, so a failure here ends the board even when its type needs no routing
    // slots.
    if (nlq_gettsreq(dev, kTsRoute, &n) == -1) {
        log_failure(run, "%s: lq_gettsreq for TS_ROUTE error: %d: %s\n", dev, name);
        lq_close(dev);
        return;
    }
    if (std::strcmp(rec.vox_type, "T1SPAN") == 0) {
        if (!block_fits(run, n)) {
            std::fprintf(stderr, "%s: ERROR Too many TDBus timeslots needed for routing.\n", name);
            lq_close(dev);
            // Running out of slots stops the whole run, whereas a failed call only gives up this
            // board. The device is closed by hand first because nothing else does it during the
            // throw.
            throw Exit{1};
        }
        if (nlq_alloctslot(dev, n, run.req.base, kTsRoute, kPassword) == -1) {
            log_failure(run, "%s: nlq_alloctslot for TS_ROUTE error: %d: %s\n", dev, name);
            lq_close(dev);
            return;
        }
        // Advances only after the allocation succeeded, and before the conferencing request, whose
        // fit test and start slot depend on it. If conferencing then fails, the routing slots stay
        // used.
        run.req.base += n;
        total += n;
    }
    if (nlq_gettsreq(dev, kTsConf, &n) == -1) {
        log_failure(run, "%s: nlq_gettsreq for TS_CONF error: %d: %s\n", dev, name);
        lq_close(dev);
        return;
    }
    if (!block_fits(run, n)) {
        std::fprintf(stderr, "%s: ERROR.Too many TDBus timeslots needed for conferencing.\n", name);
        lq_close(dev);
        throw Exit{1};
    }
    if (nlq_alloctslot(dev, n, run.req.base, kTsConf, kPassword) == -1) {
        log_failure(run, "%s: nlq_alloctslot for TS_CONF error: %d: %s\n", dev, name);
        lq_close(dev);
        return;
    }
    run.req.base += n;
    total += n;
    lq_close(dev);
    std::printf("Allocated %d TDBus time slots successfully for %s device %s\n", static_cast<uint16_t>(total),
                kStationWord, name);
}

// Like the conferencing half of alloctsmsi, but the device is opened and queried through the mxr
// calls while the allocation goes through nlq_alloctslot.
void alloctsdcb(Run &run, const VoxCfgInf &rec) {
    char name[32];
    std::memcpy(name, rec.vox_name, sizeof name);
    int dev = mxr_open(name, 0);
    if (dev == -1) {
        open_failed(name);
        return;
    }
    unsigned short asked = 0;
    if (mxr_gettsreq(dev, kTsConf, &asked) == -1) {
        log_failure(run, "%s: mxr_gettsreq for TS_CONF error: %d: %s\n", dev, name);
        mxr_close(dev);
        return;
    }
    // Requests above 32 are halved with the remainder dropped: 64 becomes 32 and 33 becomes 16,
    // while 32 stays 32. The fit test, allocation and base all use the reduced number.
    const int n = asked > 32 ? asked / 2 : asked;
    if (!block_fits(run, n)) {
        std::fprintf(stderr, "%s: ERROR Too many TDBus timeslots needed for Conferencing.\n", name);
        mxr_close(dev);
        throw Exit{1};
    }
    if (nlq_alloctslot(dev, n, run.req.base, kTsConf, kPassword) == -1) {
        log_failure(run, "%s: nlq_alloctslot for TS_CONF error: %d: %s\n", dev, name);
        mxr_close(dev);
        return;
    }
    run.req.base += n;
    mxr_close(dev);
    std::printf("Allocated %d TDBus time slots successfully for %s device %s\n", n, kConferenceWord, name);
}

}  // namespace busroute
