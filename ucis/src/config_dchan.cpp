// The D-channel configuration of the network-interface target: each
// parameter of the set UCIS_SET_DCHANCFG fills its place in the 82-byte
// DCHAN_CFG, which is sent once every parameter was taken.
#include <cstring>

#include "adapter.h"
#include "ccbri.h"
#include "cclib.h"
#include "config.h"
#include "kvbytes.h"

namespace ucis {
namespace {

static_assert(sizeof(DCHAN_CFG) == DCHAN_CFG_SZ, "DCHAN_CFG is 82 bytes");

// Byte offsets of DCHAN_CFG.
constexpr std::size_t kLayer2Access = 0, kSwitchType = 1, kSwitchSide = 2, kEndpoints = 3, kFeatureA = 4, kFeatureB = 5,
                      kTeiAssignment = 8, kFixedTei = 9, kAutoInit = 10, kSpid = 11, kTimers = 42;
constexpr std::size_t kSpidMax = 21;
constexpr int kTimerWords = 10;

// Byte parameters and their place.
struct BytePlace {
    unsigned short parm;
    std::size_t offset;
};
const BytePlace kBytes[] = {
    {UCIS_PARM_DCHANCFG_AUTOINITFLAG, kAutoInit},          {UCIS_PARM_DCHANCFG_FIRMWARE_FEATUREMASKA, kFeatureA},
    {UCIS_PARM_DCHANCFG_FIRMWARE_FEATUREMASKB, kFeatureB}, {UCIS_PARM_DCHANCFG_FIXEDTEIVALUE, kFixedTei},
    {UCIS_PARM_DCHANCFG_L2ACCESS, kLayer2Access},          {UCIS_PARM_DCHANCFG_NUMENDPOINTS, kEndpoints},
    {UCIS_PARM_DCHANCFG_SWITCHSIDE, kSwitchSide},          {UCIS_PARM_DCHANCFG_SWITCHTYPE, kSwitchType},
    {UCIS_PARM_DCHANCFG_TEIASSIGNMENT, kTeiAssignment}};

// Timer ids in the order of the ten timer words, by switch side (0 marks a
// word no id fills).
const unsigned short kTimersSide1[kTimerWords] = {11, 12, 13, 14, 15, 16, 17, 18, 19, 23};
const unsigned short kTimersOther[kTimerWords] = {12, 13, 14, 16, 18, 19, 20, 21, 22, 0};

// Puts a timer into the word its id and the switch side byte as it stands
// choose; -1 when the id has no word on that side.
int fillTimerValue(unsigned char *cfg, unsigned id, std::uint32_t value) {
    const unsigned short *ids = cfg[kSwitchSide] == 1 ? kTimersSide1 : kTimersOther;
    for (int i = 0; i < kTimerWords; ++i)
        if (ids[i] == id) {
            kvrn::put_u32le(cfg, kTimers + 4 * static_cast<std::size_t>(i), value);
            return 0;
        }
    return -1;
}

const BytePlace *byte_place(unsigned parm) {
    for (const BytePlace &b : kBytes)
        if (b.parm == parm)
            return &b;
    return nullptr;
}

// Fills the parameter into the configuration; -1 when it cannot be taken.
int fill(CfgWalk &w, unsigned char *cfg) {
    const UCParmData *e = w.parm;
    if (e->set_ID != UCIS_SET_DCHANCFG)
        return w.refuse(UCCFG_BAD_SET, "Unknown set_ID");
    unsigned id = e->parm_ID;
    if (const BytePlace *b = byte_place(id)) {
        if (e->value_size != 1)
            return w.refuse(UCCFG_BAD_SIZE, "value_size != sizeof(char)");
        cfg[b->offset] = e->value_buf[0];
    } else if (id == UCIS_PARM_DCHANCFG_SPID) {
        if (e->value_size > kSpidMax)
            return w.refuse(UCCFG_BAD_SIZE, "value_size > 21");
        std::memcpy(cfg + kSpid, e->value_buf, e->value_size);
    } else if (id >= UCIS_PARM_DCHANCFG_FIRST_TIMER && id <= UCIS_PARM_DCHANCFG_LAST_TIMER) {
        if (e->value_size != 4)
            return w.refuse(UCCFG_BAD_SIZE, "value_size != sizeof(int)");
        if (fillTimerValue(cfg, id, kvrn::get_u32le(e->value_buf, 0)) != 0)
            return w.refuse(UCCFG_BAD_PARM, "timer not valid for the switch side");
    } else {
        return w.refuse(UCCFG_BAD_PARM, "Unknown parm_ID");
    }
    return 0;
}

}  // namespace

int setNetIfDSL(CfgWalk &w) {
    w.enter(__func__);
    unsigned char cfg[DCHAN_CFG_SZ] = {};
    UCCfgResult *last = nullptr;
    while (w.left > 0) {
        if (!w.parm)
            return w.ended();
        w.status(UCCFG_PROCESSED);
        if (fill(w, cfg) != 0)
            return -1;
        last = w.item;
        w.next();
    }
    DCHAN_CFG d;
    std::memcpy(&d, cfg, sizeof d);
    if (cc_SetDChanCfg(w.dev, &d) != 0) {
        trace(Label::Error, w.dev, 0, w.func, "cc_SetDChanCfg failed,cause=%d", cc_CauseValue(w.dev));
        if (last)
            last->status = UCCFG_REFUSED;
        return -1;
    }
    return 0;
}

}  // namespace ucis
