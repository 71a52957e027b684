// The extended attributes of a shared-stream trunk device: each checks the
// device kind, asks the board for one value and waits for it.
#include <cerrno>

#include "span.h"

namespace {

using namespace tki;

enum class Kind { Board, Timeslot, Any };

// The value of one query of the table: -1 on any failure.
struct Query {
    Kind kind;
    bool parm;  // a parameter-information read, else a device sub-command
    unsigned char code;  // sub-command or parameter
    unsigned short evt;
    Level level;
};

const Query kBdMode{Kind::Board, false, NTT_RETSGMD, NTT_RETSGMD, Level::Board};
const Query kBdSgBit{Kind::Board, false, NTT_RETSG, NTT_RETSG, Level::Board};
const Query kDnldVer{Kind::Any, false, NTT_RETDNIN, NTT_RETDNIN, Level::Board};
const Query kIdleSt{Kind::Timeslot, true, TKIP_IDLESTATE, 0x20A1, Level::Timeslot};
const Query kStatus{Kind::Timeslot, false, NTT_RETTSST, NTT_RETTSST, Level::Timeslot};
const Query kTsMode{Kind::Timeslot, true, TKIP_SIGMODE, 0x20A5, Level::Timeslot};
const Query kTsSgBit{Kind::Timeslot, false, NTT_RETTSSG, NTT_RETTSSG, Level::Timeslot};

bool kind_ok(int dev, Kind k) {
    if (k == Kind::Board && is_timeslot(dev)) {
        ntk_set_lasterr(dev, ETK_INVBD);
        return false;
    }
    if (k == Kind::Timeslot && !is_timeslot(dev)) {
        ntk_set_lasterr(dev, ETK_INVTS);
        return false;
    }
    return true;
}

int ask(int dev, const Query &q, void *place, std::size_t size) {
    if (!kind_ok(dev, q.kind))
        return -1;
    NTK_DEVSTRUCT *d = begin_op(dev);
    if (!d)
        return -1;
    Msg m;
    bool built = q.parm ? parminfo(m, d->dv_handle, q.code, 0, 1, 0) : devsend(m, d->dv_handle, q.code, q.level);
    if (!built)
        return -1;
    return query(dev, d, m, q.parm ? 8 : 0, q.evt, place, size);
}

long ask_u8(int dev, const Query &q) {
    unsigned char v = 0;
    return ask(dev, q, &v, 1) == 0 ? v : AT_FAILURE;
}

// The board signalling bytes of the latest call, from any device or thread.
char g_sgbits[30];

}  // namespace

extern "C" {

char *nATTK_BDSGBIT(int devh) {
    Entry tr(devh, "nATTK_BDSGBIT");
    if (ask(devh, kBdSgBit, g_sgbits, sizeof g_sgbits) != 0)
        return nullptr;
    tr.ret(0);
    return g_sgbits;
}

long nATTK_BDMODE(int devh) {
    Entry tr(devh, "nATTK_BDMODE");
    std::uint32_t v = 0;
    return tr.ret(ask(devh, kBdMode, &v, 4) == 0 ? static_cast<long>(v) : AT_FAILURE);
}

long nATTK_DNLDVER(int devh) {
    Entry tr(devh, "nATTK_DNLDVER");
    std::uint32_t v = 0;
    return tr.ret(ask(devh, kDnldVer, &v, 4) == 0 ? static_cast<long>(v) : AT_FAILURE);
}

long nATTK_IDLEST(int devh) {
    Entry tr(devh, "nATTK_IDLEST");
    return tr.ret(ask_u8(devh, kIdleSt));
}

long nATTK_ROMVER(int devh) {
    Entry tr(devh, "nATTK_ROMVER");
    ntk_set_lasterr(devh, ETK_INVMSG);
    return tr.ret(AT_FAILURE);
}

long nATTK_STATUS(int devh) {
    Entry tr(devh, "nATTK_STATUS");
    return tr.ret(ask_u8(devh, kStatus));
}

long nATTK_TSMODE(int devh) {
    Entry tr(devh, "nATTK_TSMODE");
    return tr.ret(ask_u8(devh, kTsMode));
}

long nATTK_TSSGBIT(int devh) {
    Entry tr(devh, "nATTK_TSSGBIT");
    return tr.ret(ask_u8(devh, kTsSgBit));
}
}
