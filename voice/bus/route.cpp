// Board routing: a channel (1 to 4) of a board with the VCXX_SIGN product
// bit routed straight onto one of 32 bus slots, both sides together
// (vc_route) or each on its own (vc_routerxtx).
#include "fwcodes.h"
#include "vc_core.h"

namespace {

// Both kinds are registered as replies to the routing message, but only kRouted is passed as the
// event to wait for.
constexpr int kRouteError = 0x3007;
constexpr long kRouted = 0x3008;
constexpr unsigned kRxOn = 1, kRxOff = 2, kTxOn = 4, kTxOff = 8;

bool slot_ok(int s) { return s >= 1 && s <= 32; }

// The checks of both calls before the ranges: last error EVC_BADPARM from
// the start, a board with attributes and the product bit. The driver handle,
// or -1.
int board_handle(int dev) {
    // Set first so that the plain returns below leave EVC_BADPARM for callers, which fail without
    // a code of their own; only a failed claim changes it to EVC_SYSTEM.
    vc_set_lasterr(dev, EVC_BADPARM);
    if (is_chan(dev))
        return -1;
    int h = vcx::claim(dev);
    if (h == -1) {
        vc_set_lasterr(dev, EVC_SYSTEM);
        return -1;
    }
    // The -1 test must come first: -1 has every bit set and would pass for a board with the
    // product bit.
    long product = ATVC_PRODUCT(dev);
    if (product == -1 || !(product & VCXX_SIGN))
        return -1;
    return h;
}

int send_route(int dev, unsigned h, unsigned channel, unsigned flags, uint16_t rx, uint16_t tx) {
    // Replaces the EVC_BADPARM left by board_handle, so a failure from here on is not reported as
    // a bad argument.
    vc_set_lasterr(dev, EVC_SYSTEM);
    if (!vcx::cmdbuf(h, 0)) {
        errno = ENOMEM;
        return -1;
    }
    unsigned char *cmd = vc_getfreecmd(MT_FWCMD, MC_BDMSG, h, 2, 1);
    vc_setreply(cmd, 0, RL_KIND, kRouteError, 0);
    vc_setreply(cmd, 1, RL_KIND, static_cast<int>(kRouted), 0);
    cmd[KVD_CMD] = vcx::TS_ROUTE_ID;
    // The receive slot and transmit slot lie on either side of the flags byte, each as 16 bits,
    // low byte first.
    vcx::put_u16le(cmd, KVD_CMD + 1, rx);
    cmd[KVD_CMD + 3] = static_cast<unsigned char>(flags);
    vcx::put_u16le(cmd, KVD_CMD + 4, tx);
    cmd[KVD_CMD + 6] = vcx::TS_ROUTE;
    cmd[KVD_CMD + 7] = static_cast<unsigned char>(channel);
    if (vcx::await_cmd(dev, cmd, nullptr, 0, kRouted, vc_error_type(cmd)) != 0)
        return -1;
    vc_set_lasterr(dev, 0);
    return 0;
}

}  // namespace

extern "C" {

int vc_route(int devd, int devchan, int tslot) {
    vcx::EntryGuard g(devd, "vc_route");
    if (g.forward(QN5_vc_route, devchan, tslot))
        return g.result();
    int h = board_handle(devd);
    if (h == -1)
        return g.fail();
    // Slot 0 is refused here, whereas vc_routerxtx accepts it. The last error is still EVC_BADPARM
    // from board_handle.
    if (devchan < 1 || devchan > 4 || !(slot_ok(tslot) || tslot == -1)) {
        errno = EINVAL;
        return g.fail();
    }
    // -1 disconnects both sides and travels as slot 0, with flags 2 | 8 = 10. Slot 5 gives flags 1
    // | 4 = 5 and goes out as both rx and tx.
    uint16_t s = tslot == -1 ? 0 : static_cast<uint16_t>(tslot);
    unsigned flags = tslot == -1 ? (kRxOff | kTxOff) : (kRxOn | kTxOn);
    return g.ret(send_route(devd, static_cast<unsigned>(h), static_cast<unsigned>(devchan), flags, s, s));
}

int vc_routerxtx(int ddd, int channel, int rxslot, int txslot) {
    vcx::EntryGuard g(ddd, "vc_routerxtx");
    if (g.forward(QN5_vc_routerxtx, channel, rxslot, txslot))
        return g.result();
    int h = board_handle(ddd);
    if (h == -1)
        return g.fail();
    if (channel < 1 || channel > 4 || rxslot < -1 || rxslot > 32 || txslot < -1 || txslot > 32) {
        errno = EINVAL;
        return g.fail();
    }
    // Each side adds its on bit, its off bit or, for slot 0, neither. With rxslot 7 and txslot -1
    // the flags are 1 | 8 = 9, rx is 7 and tx stays 0.
    unsigned flags = 0;
    uint16_t rx = 0, tx = 0;
    if (txslot == -1)
        flags |= kTxOff;
    if (slot_ok(txslot)) {
        flags |= kTxOn;
        tx = static_cast<uint16_t>(txslot);
    }
    if (rxslot == -1)
        flags |= kRxOff;
    if (slot_ok(rxslot)) {
        flags |= kRxOn;
        rx = static_cast<uint16_t>(rxslot);
    }
    return g.ret(send_route(ddd, static_cast<unsigned>(h), static_cast<unsigned>(channel), flags, rx, tx));
}
}
