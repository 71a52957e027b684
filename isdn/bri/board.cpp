// Basic-rate board parameters and tests, in place of the trunk board calls:
// the clock, board mode, idle type and global parameters read and written
// by the messages of the basic-rate firmware, and the communication and
// data tests.
#include <cerrno>

#include "bri.h"
#include "kvtrace.h"

namespace isdn::bri {
namespace {

constexpr unsigned kTrunkCmd = 2;

// The identifier of a trunk-class reply.
constexpr std::uint16_t trk(unsigned code) { return reply_id(code, kTrunkCmd); }

// The board-device check and the default error of a parameter or test call;
// the driver handle, or -1 with the error set.
int board_call(int dev, int default_err) {
    if (is_timeslot(dev)) {
        ntk_set_lasterr(dev, kInvBd);
        return -1;
    }
    ntk_set_lasterr(dev, default_err);
    int h = handle_of(dev, false);
    if (h == -1)
        ntk_set_lasterr(dev, kSystem);
    return h;
}

// A board message without data: kv_cmd, kv_sub, bytes 165-167, byte 171 255.
Message board_msg(unsigned kv_cmd, unsigned sub, unsigned b165, std::uint16_t word,
                  std::initializer_list<std::uint16_t> replies, unsigned waitevt) {
    Message m;
    put_cmd(m, kv_cmd, b165, word, 0, sub, 255);
    expect(m, replies);
    m.waitevt = waitevt;
    return m;
}

// The parameter record of the idle type (board message 0x2008): a read
// (cmd 0) or a write (cmd 1) of value.
int idle_record(int dev, int h, unsigned cmd, std::uint32_t value, std::uint32_t *dest) {
    unsigned char rec[8] = {static_cast<unsigned char>(kIdleTypeParm), static_cast<unsigned char>(cmd)};
    kvrn::put_u32le(rec, 4, cmd == 1 ? value : 0);
    Message m;
    m.type = MT_DRVCMD;
    m.ident = kTkiParmInfo;
    m.protocol = 0;
    expect(m, {kTkiParmInfo});
    m.data = rec;
    m.datalen = sizeof rec;
    m.waitevt = cmd == 1 ? 0x20A2 : 0x20A3;
    m.dest = dest;
    m.destsz = dest ? sizeof *dest : 0;
    return exchange(dev, h, m);
}

// A test message: asynchronous for time-out 0, else awaited for tmo
// seconds and judged by its cause.
int test(int dev, int tmo, unsigned sub, std::initializer_list<std::uint16_t> replies, const unsigned char *data,
         int len, unsigned char *result) {
    if (tmo < 0) {
        errno = EINVAL;
        ntk_set_lasterr(dev, kBadVal);
        return -1;
    }
    int h = board_call(dev, kSystem);
    if (h == -1)
        return -1;
    Message m;
    put_cmd(m, ISDN_CMD, 0, 0, 6, sub, 255);
    expect(m, replies);
    m.data = data;
    m.datalen = len;
    m.waitevt = sub;
    m.timeout = tmo;
    if (tmo == 0)
        m.mode = EV_ASYNC;
    if (result && tmo > 0) {
        *result = 0;
        m.dest = result;
        m.destsz = 1;
    }
    std::uint32_t cause = 0;
    if (exchange(dev, h, m, &cause) != 0)
        return -1;
    if (tmo == 0)
        return 0;
    if (judge_cause(dev, cause) != 0)
        return -1;
    if (result && *result == 0xFF) {
        ntk_set_lasterr(dev, kBadResult);
        return -1;
    }
    return 0;
}

}  // namespace
}  // namespace isdn::bri

using namespace isdn;
using namespace isdn::bri;

extern "C" {

int bri_getparm(int dev, unsigned long param, void *valuep) {
    isdn::Traced t(dev, 0, "bri_getparm");
    int h = board_call(dev, kBadGlob);
    if (h == -1)
        return t.ret(-1);
    if (!valuep) {
        errno = EINVAL;
        return t.ret(-1);
    }
    std::uint32_t v = 0;
    std::memcpy(valuep, &v, sizeof v);
    int rc;
    if (param == TKG_IDLTYP) {
        rc = idle_record(dev, h, 0, 0, &v);
    } else {
        Message m = param == TKG_SETCLK
            ? board_msg(kTrunkCmd, BRI_TRK_RETBDST, 0, 0, {trk(BRI_TRK_RETBDST), trk(BRI_TRK_BRDERR)}, BRI_TRK_RETBDST)
            : param == TKG_SETBDMD
            ? board_msg(kTrunkCmd, BRI_TRK_RETBDMD, 0, 0, {trk(BRI_TRK_RETBDMD), trk(BRI_TRK_BRDERR)}, BRI_TRK_RETBDMD)
            : board_msg(kTrunkCmd, BRI_TRK_RETGLOB, param & 0xFF, 0, {reply_id(ISDN_RETGLOB), reply_id(ISDN_ERRRSP)},
                        ISDN_RETGLOB);
        m.dest = &v;
        m.destsz = sizeof v;
        rc = exchange(dev, h, m);
    }
    std::memcpy(valuep, &v, sizeof v);
    return t.ret(rc == 0 ? 0 : -1);
}

int bri_setparm(int dev, unsigned long param, void *valuep) {
    isdn::Traced t(dev, 0, "bri_setparm");
    if (!valuep) {
        errno = EINVAL;
        ntk_set_lasterr(dev, kBadGlob);
        return t.ret(-1);
    }
    std::uint32_t v;
    std::memcpy(&v, valuep, sizeof v);
    int h = board_call(dev, kBadGlob);
    if (h == -1)
        return t.ret(-1);
    auto low = static_cast<unsigned>(v & 0xFF);
    Message m;
    if (param == TKG_SETCLK) {
        m = board_msg(ISDN_CMD, ISDN_SETCLK, low, 0, {reply_id(ISDN_SETCLK), reply_id(ISDN_ERRRSP)}, ISDN_SETCLK);
    } else if (param == TKG_SETBDMD) {
        m = board_msg(ISDN_CMD, BRI_TRK_SETBDMD, low, 0, {reply_id(BRI_TRK_SETBDMD), reply_id(BRI_TRK_BRDERR)},
                      BRI_TRK_SETBDMD);
    } else if (param == TKG_IDLTYP) {
        if (v != IDLE_7F && v != IDLE_FF) {
            ntk_set_lasterr(dev, kBadVal);
            return t.ret(-1);
        }
        m = v == IDLE_7F
            ? board_msg(ISDN_CMD, BRI_TRK_SETID7F, 0, 0, {trk(BRI_TRK_SETID7F), trk(BRI_TRK_BRDERR)}, BRI_TRK_SETID7F)
            : board_msg(ISDN_CMD, BRI_TRK_SETIDFF, 0, 0, {trk(BRI_TRK_SETIDFF), trk(BRI_TRK_BRDERR)}, BRI_TRK_SETIDFF);
    } else {
        // 166 takes the value's second byte, 167 its low byte.
        auto word = static_cast<std::uint16_t>(((v >> 8) & 0xFF) | low << 8);
        m = board_msg(ISDN_CMD, BRI_TRK_SETGLOB, param & 0xFF, word, {reply_id(ISDN_SETGLOB), reply_id(ISDN_ERRRSP)},
                      BRI_TRK_SETGLOB);
    }
    if (exchange(dev, h, m) != 0)
        return t.ret(-1);
    if (param == TKG_IDLTYP && idle_record(dev, h, 1, v, nullptr) != 0)
        return t.ret(-1);
    return t.ret(0);
}

int bri_tstcom(int dev, int tmo) {
    isdn::Traced t(dev, 0, "bri_tstcom");
    return t.ret(test(dev, tmo, ISDN_TSTCOM, {reply_id(ISDN_TSTCOM), trk(BRI_TRK_ERRRSP)}, nullptr, 0, nullptr));
}

int bri_tstdat(int dev, int tmo) {
    isdn::Traced t(dev, 0, "bri_tstdat");
    // Bytes 5 to 7 of the test pattern whose byte i is 1 << i.
    static const unsigned char kPattern[3] = {0x20, 0x40, 0x80};
    unsigned char result = 0;
    return t.ret(test(dev, tmo, ISDN_TSTDAT, {reply_id(ISDN_TSTDAT), reply_id(ISDN_ERRRSP)}, kPattern, sizeof kPattern,
                      &result));
}
}
