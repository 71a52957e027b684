// Fuzzes the adapter libucis inside the stand-in core over the recording
// libtki: each input is a list of steps, each an event through the hook the
// adapter installed (any type, length, data and device, the core accepting,
// refusing with 67 or failing the delivery), a configuration request (any
// target, device and parameter block, items in any number) or an extension
// (any id, mode and parameter block), the ISDN calls answering success or
// failure. The core releases the extension data of every event it accepts
// and every answer block an extension hands back, as a core must.
#include <dlfcn.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "ccgen.h"
#include "kql.h"
#include "tlg.h"
#include "ucis.h"

namespace {

struct Input {
    const uint8_t *p;
    size_t n;
    bool empty() const { return n == 0; }
    unsigned u8() {
        if (!n)
            return 0;
        --n;
        return *p++;
    }
    unsigned u16() { return u8() | (u8() << 8); }
    std::vector<uint8_t> bytes(size_t want) {
        size_t k = want < n ? want : n;
        std::vector<uint8_t> out(p, p + k);
        p += k;
        n -= k;
        return out;
    }
};

struct Stand {
    void *tki = nullptr;
    int line = 0;
    int board = 0;
    template <typename F> F tki_fn(const char *name) const { return reinterpret_cast<F>(dlsym(tki, name)); }
};

int g_deliver_result = 0;

UC_FUNC *cclib() { return ccgen_cclib(); }

UC_FUNC *ccgen_isdnfunc() {
    void *t = nullptr;
    reinterpret_cast<int (*)(int, void **)>(cclib()[22])(0, &t);
    return static_cast<UC_FUNC *>(t);
}

// The core's side of a delivery: an accepted event's extension data is the
// core's to release.
void on_event(const UCEvtInfo *info, void *) {
    if (g_deliver_result == UCCORE_E_NOTCORE || !info->datap)
        return;
    void *ext = nullptr;
    reinterpret_cast<int (*)(void **, void *)>(cclib()[27])(&ext, info->datap);
    if (ext)
        reinterpret_cast<int (*)(void *, int)>(cclib()[28])(ext, info->uc_evt);
}

Stand &stand() {
    static Stand s = [] {
        Stand t;
        // Loaded first, so the adapter's libtki.so.1 is the recording one.
        t.tki = dlopen(UCIS_TKI, RTLD_NOW | RTLD_GLOBAL);
        if (!t.tki || ccgen_load(UCIS_LIB) != 0 || ccgen_start(nullptr, CCGEN_LIBID) != 0) {
            std::fprintf(stderr, "cannot start the adapter: %s\n", t.tki ? ccgen_dlerror() : dlerror());
            std::abort();
        }
        ccgen_on_event(on_event, nullptr);
        // Trace lines are formatted, as with tracing on.
        TlgTestCapture(1);
        void *tbl = nullptr;
        int out = 0;
        char name[] = ":N_tkiB1T1:P_isdn";
        reinterpret_cast<int (*)(int *, char *, void **, int *, int)>(cclib()[13])(&t.line, name, &tbl, &out, 0);
        char bname[] = ":N_tkiB1:P_isdn";
        reinterpret_cast<int (*)(int *, char *, void **, int *, int)>(cclib()[13])(&t.board, bname, &tbl, &out, 0);
        // The lines are closed before the adapter's own state goes at exit.
        std::atexit([] {
            for (int dev : {stand().line, stand().board})
                reinterpret_cast<int (*)(int)>(ccgen_isdnfunc()[6])(dev);
        });
        return t;
    }();
    return s;
}

int device(Input &in) {
    unsigned b = in.u8();
    switch (b % 4) {
    case 0: return stand().line;
    case 1: return stand().board;
    case 2: return 0;
    default: return static_cast<int>(b) + 990;
    }
}

void event_step(Input &in) {
    int dev = device(in);
    unsigned evt = in.u16();
    int err = static_cast<int>(in.u16());
    unsigned choice = in.u8();
    g_deliver_result = choice % 3 == 0 ? 0 : choice % 3 == 1 ? UCCORE_E_NOTCORE : -1;
    ccgen_set_result("deliver_event", g_deliver_result);
    std::vector<uint8_t> data = in.bytes(in.u8());
    // The exact bytes, so a read past them is seen.
    uint8_t *copy = data.empty() ? nullptr : static_cast<uint8_t *>(std::malloc(data.size()));
    if (copy)
        std::memcpy(copy, data.data(), data.size());
    int len = choice & 0x80 ? static_cast<int>(data.size()) : static_cast<int>(data.size()) - (choice & 3);
    stand().tki_fn<int (*)(int, unsigned, int, void *, int)>("tkirec_fire")(dev, evt, len, copy, err);
    std::free(copy);
}

// The ISDN call control refusing every call, or answering each; the value
// reads answer v.
void isdn_answers(bool refuse, long v) {
    const char *calls[] = {"cc_SetParm",       "cc_GetParm",       "cc_SetParmEx",     "cc_GetParmEx",
                           "cc_SetDLinkState", "cc_GetDLinkState", "cc_SetDLinkCfg",   "cc_GetDLinkCfg",
                           "cc_SetDChanCfg",   "cc_SetEvtMsk",     "cc_GetEvtMsk",     "cc_PlayTone",
                           "cc_StopTone",      "cc_ToneRedefine",  "cc_SndFrame",      "cc_GetFrame",
                           "cc_GetNetCRV",     "cc_SndNonCallMsg", "cc_GetNonCallMsg", "cc_SndMsg",
                           "cc_CallProgress",  "cc_GetDChanState", "cc_GetBChanState"};
    auto set_result = stand().tki_fn<void (*)(const char *, long)>("qn5_set_result");
    for (const char *c : calls)
        set_result(c, refuse ? -1 : 0);
    for (const char *c : {"parm_1027", "dlink_state", "dchan_state", "bchan_state", "net_crv", "evtmsk"})
        set_result(c, v);
}

// A parameter block of the input's bytes, whatever they hold (freed with
// std::free).
UCParmBlk *block(Input &in) {
    std::vector<uint8_t> body = in.bytes(in.u16() % 512);
    auto *blk = static_cast<UCParmBlk *>(std::malloc(UC_PARMBLK_HEADER + body.size()));
    blk->parmdatasize = static_cast<unsigned short>(body.size());
    if (!body.empty())
        std::memcpy(blk->parmdatabuf, body.data(), body.size());
    return blk;
}

void config_step(Input &in, bool set) {
    unsigned t = in.u8();
    int target = t % 3 == 0 ? UCTGT_CCLIB_NETIF : t % 3 == 1 ? UCTGT_CCLIB_CHAN : static_cast<int>(t);
    int dev = device(in);
    unsigned flags = in.u8();
    int fourth = flags & 0x80 ? static_cast<int>(flags) : 0;
    isdn_answers(flags & 0x40, static_cast<long>(flags & 0x3F));
    int count = static_cast<int>(in.u8() % 24);
    UCParmBlk *blk = block(in);
    std::vector<UCCfgResult> items(static_cast<size_t>(count));
    UCCfgResultList list{0, count, items.empty() ? nullptr : items.data()};
    UCCfgResultList *lp = flags & 0x20 && !(flags & 0x10) ? nullptr : &list;
    if (set)
        reinterpret_cast<int (*)(int, int, UCParmBlk *, int, UCCfgResultList *, void *, void *)>(cclib()[30])(
            target, dev, blk, fourth, lp, nullptr, nullptr);
    else
        reinterpret_cast<int (*)(int, int, UCParmBlk *, UCCfgResultList *, void *, void *)>(cclib()[29])(
            target, dev, blk, lp, nullptr, nullptr);
    std::free(blk);
}

void extension_step(Input &in) {
    int dev = device(in);
    int crn = static_cast<int>(in.u16());
    int id = static_cast<int>(in.u8());
    unsigned flags = in.u8();
    isdn_answers(flags & 0x40, static_cast<long>(flags & 0x3F));
    int mode = flags & 0x80 ? 0x8000 : 0;
    UCParmBlk *blk = flags & 0x20 ? nullptr : block(in);
    UCParmBlk *ret = nullptr;
    reinterpret_cast<int (*)(int, int, int, UCParmBlk *, UCParmBlk **, int)>(ccgen_isdnfunc()[64])(
        dev, crn, id, blk, flags & 0x10 ? nullptr : &ret, mode);
    ccgen_parm_free(ret);
    std::free(blk);
}

// Forgets what the step left behind: journals, kept events and alarms,
// and the events posted to the runtime.
void tidy() {
    ccgen_events_clear();
    TlgTestClear();
    ccgen_alarms_clear();
    ccgen_journal_clear();
    ccgen_clear_results();
    stand().tki_fn<void (*)()>("qn5_journal_clear")();
    stand().tki_fn<void (*)()>("qn5_clear_results")();
    for (int i = 0; i < 256; ++i) {
        kq_waitevt(0);
        if (kq_getevttype() == 0)
            break;
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    stand();
    Input in{data, size};
    for (int step = 0; step < 32 && !in.empty(); ++step) {
        switch (in.u8() % 4) {
        case 0: event_step(in); break;
        case 1: config_step(in, true); break;
        case 2: config_step(in, false); break;
        default: extension_step(in); break;
        }
    }
    tidy();
    return 0;
}
