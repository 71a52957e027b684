// Arbitrary inbound driver messages through the voice library's dispatch
// and reply decoding, against two bound channels whose records the input
// also sets up (flags, digit buffers, reply destination, the current
// transfer entry). Writes to the driver and the data pumps are replaced here,
// so nothing leaves the process.
//
// Input: 14 bytes of set-up, then the control part and the data part.
//   0 dv_flags (bit 7: force the control part's handle to the first channel)
//   1 attr bits: 1 DV_DIGIT, 2 DV_DIGITEX, 4 destination, 8 errorcode,
//     16 IOSpecialFlags, 32 memory entry, 64 echo-canceller word, 128 WAVE record
//   2 errorcode  3 IOSpecialFlags  4-5 destination size  6-7 entry offset
//   8-9 dv_trcount  10 DV_DIGITEX capacity  11 control length (253+: absent)
//   12-13 data length (0xFFFF: absent)
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "../inbound_message.h"

#include "kql.h"
#include "kvos.h"
#include "vcxx_internal.h"

namespace {
int g_pump = 0;  // what the data pumps answer: 0 all, else that value - 128
}

extern "C" int putmsg(int, const struct strbuf *, const struct strbuf *, int) { return 0; }
extern "C" int vc_putiotdata(VC_DEVSTRUCT *, char *, int dbsz) { return g_pump == 0 ? dbsz : g_pump - 128; }
extern "C" int vc_getiotdata(VC_DEVSTRUCT *, char **dbpp, int dbsz) {
    static char direct[32768];
    if (!*dbpp)
        *dbpp = direct;
    int n = g_pump == 0 ? dbsz : g_pump - 128;
    if (n > 0)
        std::memset(*dbpp, 0x5A, static_cast<size_t>(n < dbsz ? n : dbsz));
    return n;
}

namespace {

constexpr unsigned kHandles[2] = {5, 6};
constexpr size_t kMem = 4096;

struct Chan {
    int ddd = 0;
    VC_DEVSTRUCT *devp = nullptr;
    VC_EXTATTR *attr = nullptr;
};

struct World {
    Chan ch[2];
    unsigned char dest[1024];
    unsigned char mem[kMem];
    DV_DIGIT digit;
    DV_DIGITEX digitex;
    char exval[17], extyp[17];
    VC_XPB xpb;
    VC_IOTT app;
};

World &world() {
    static World *w = [] {
        setenv("KVRN_TIMESCALE", "0.0001", 0);
        _vc_setxferbufsz(2);
        World *n = new World();
        vc_gblctl.vc_strfd = 1000;
        vc_gblctl.vc_strid = 1;
        for (int i = 0; i < 2; ++i) {
            unsigned h = kHandles[i];
            Chan &c = n->ch[i];
            c.devp = static_cast<VC_DEVSTRUCT *>(std::calloc(1, sizeof(VC_DEVSTRUCT)));
            c.attr = static_cast<VC_EXTATTR *>(std::calloc(1, sizeof(VC_EXTATTR)));
            c.devp->dv_handle = h;
            c.devp->dv_extattr = c.attr;
            c.attr->devtype = DT_VCCH;
            c.ddd = _kq_regdev(static_cast<int>(h));
            _kq_deposit(c.ddd, VC_KEY_EXTATTR, c.attr);
            vc_handle[h].vc_ddd = c.ddd;
            vc_handle[h].vc_devp = c.devp;
            vc_handle[h].vc_cmdbufs = static_cast<unsigned char *>(std::calloc(VC_NCMDBUFS, VC_CMDBUF_SZ));
            vc_handle[h].vc_udatap = static_cast<unsigned char *>(std::calloc(1, _vc_max_udata_sz));
            vc_handle[h].vc_flags = VCH_BOUND;
        }
        return n;
    }();
    return *w;
}

unsigned u16(const uint8_t *p) { return p[0] | (p[1] << 8); }

void setup(World &w, Chan &c, const uint8_t *s) {
    VC_DEVSTRUCT *d = c.devp;
    VC_EXTATTR *a = c.attr;
    d->dv_flags = s[0] & 0x7F;
    d->dv_trcount = u16(s + 8);
    d->dv_curr_iotp = nullptr;
    std::memset(&d->dv_iott, 0, sizeof d->dv_iott);
    std::memset(&d->dv_rxiott, 0, sizeof d->dv_rxiott);
    a->errorcode = (s[1] & 8) ? s[2] : 0;
    a->IOSpecialFlags = (s[1] & 16) ? s[3] : 0;
    a->txrxplayevt = (s[1] & 64) ? 1 : 0;
    a->digbufp = nullptr;
    a->digbuftype = 0;
    if (s[1] & 1) {
        a->digbufp = &w.digit;
        a->digbuftype = TYPE_DV_DIGIT;
    } else if (s[1] & 2) {
        w.digitex.numdigits = static_cast<short>(s[10] % 17);
        w.digitex.dg_valuep = w.exval;
        w.digitex.dg_typep = w.extyp;
        a->digbufp = &w.digitex;
        a->digbuftype = TYPE_DV_DIGITEX;
    } else if (s[0] & 0x40) {
        // An R2 collection: the buffer and its length in dv_trcount. The
        // channel is claimed by the collection, so nothing plays or records.
        a->digbufp = w.dest;
        d->dv_flags = VC_SEND_IDLE | VC_RCV_IDLE;
        if (d->dv_trcount > sizeof w.dest)
            d->dv_trcount = sizeof w.dest;
    }
    if (s[1] & 4)
        _vc_setparmdest(d, w.dest, 1 + u16(s + 4) % sizeof w.dest);
    else
        _vc_clrparmdest(d);
    if (s[1] & 32) {
        d->dv_iott.io_type = static_cast<unsigned short>(IO_CHAIN_LAST | IO_MEM | (s[3] & IO_DIRECT));
        d->dv_iott.io_bufp = reinterpret_cast<char *>(w.mem);
        d->dv_iott.io_offset = u16(s + 6) % (kMem + 1);
        d->dv_iott.io_length = -1;
        w.app = d->dv_iott;
        w.app.io_offset = 0;
        d->dv_curr_iotp = &w.app;
    } else if (s[3] & 1) {
        d->dv_iott.io_type = IO_CHAIN_LAST;  // a file entry whose descriptor fails
        d->dv_iott.io_fhandle = -1;
        d->dv_iott.io_offset = u16(s + 6);
        d->dv_iott.io_length = -1;
    }
    w.xpb.wFileFormat = FILE_FORMAT_WAVE;
    a->lpRecordXpb = (s[1] & 128) ? &w.xpb : nullptr;
    g_pump = s[2] & 1 ? s[3] : 0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size < 14)
        return 0;
    World &w = world();
    for (Chan &c : w.ch)
        setup(w, c, data);
    InboundMessage m(data + 14, size - 14, data[11], u16(data + 12), _vc_max_databuf_sz);
    if (data[0] & 0x80)
        m.set_handle(kHandles[0]);
    m.parts(static_cast<int>(_vc_max_databuf_sz));
    _vc_dispatch(vc_gblctl.vc_strid, &m.c, &m.d);
    for (Chan &ch : w.ch)
        _vc_clrparmdest(ch.devp);
    while (kq_waitevt(0) != -1)
        _kq_remevt();
    return 0;
}
