// Replies of the device sub-commands (KQ_DEVSEND): a non-zero firmware
// status is the error event; each listed sub-command stores its reply bytes
// at the waiting caller's destination and posts its completion. Counts the
// board gives are bounded by the bytes received and by the destination.
#include <algorithm>
#include <cstring>

#include "cas.h"
#include "reply.h"

namespace tki {

namespace {

using kvrn::drvmsg::View;

constexpr int kInvParties = 202;  // "Invalid Number of Parties in Message"

// How a sub-command's reply is handled.
enum class Act {
    Post,  // post the event, no data
    W1,  // u16 := w1
    R2,  // u8 := r2
    R2Data,  // u8 (when set) := r2; the event carries r2
    DevInfo,  // 16 data bytes
    BdSt,  // bits ORed into a u32
    DatRsp,  // data test
    DnIn,  // u32 of r2..r5, most significant first
    SgMd,  // one bit per time slot
    Sg,  // one byte per time slot
    Glob,  // u16 := r3 << 8 | r4
    Cas,  // CAS template reply
    Err,  // board or time-slot error: always the error event
    D45,  // bytes d4, d5
    EstCnf,  // party list
    D3,  // u8 := d3
    Sta,  // r2..r5
    LqRing,  // echo of a non-zero status, nothing posted
    GetTsReq,  // r2, r3
    BrdParm,  // 47 data bytes
    D0,  // u8 := d0
    EstXtdx,  // u16 d0d1, u16 w2
    CnfLst,  // last part of a conference list
    CnfMore,  // intermediate part, nothing posted
    CnfMm,  // u16 := d0d1
    LqEvRing,  // ring end
    MxrTsReq,  // r4, r5
};

struct Row {
    unsigned sub;
    Act act;
    long evt;  // 0: the sub-command's own code
};

const Row kRows[] = {
    {1, Act::Post, 0},         {2, Act::Post, 0},         {3, Act::Post, 0},       {4, Act::Post, 0},
    {5, Act::W1, 0},           {6, Act::DevInfo, 0},      {16, Act::Post, 0x204A}, {17, Act::BdSt, 0},
    {18, Act::R2Data, 0x204E}, {19, Act::DatRsp, 0x204B}, {21, Act::Post, 0},      {22, Act::DnIn, 0},
    {23, Act::SgMd, 0},        {24, Act::Sg, 0},          {25, Act::R2, 0},        {26, Act::R2, 0},
    {28, Act::Post, 0},        {30, Act::Post, 0},        {31, Act::Post, 0},      {32, Act::Post, 0},
    {35, Act::Post, 0},        {37, Act::Post, 0},        {39, Act::Post, 0},      {40, Act::Post, 0},
    {41, Act::Post, 0},        {42, Act::Post, 0},        {43, Act::Post, 0},      {44, Act::W1, 0},
    {45, Act::R2, 0},          {48, Act::Post, 0},        {49, Act::Glob, 0},      {50, Act::Post, 0},
    {52, Act::Post, 0},        {54, Act::Post, 0},        {55, Act::Post, 0},      {56, Act::Post, 0},
    {57, Act::Post, 0},        {58, Act::Post, 0},        {60, Act::Post, 0},      {61, Act::Post, 0},
    {62, Act::Post, 0},        {63, Act::Post, 0},        {64, Act::Post, 0x204F}, {66, Act::R2Data, 0x2050},
    {67, Act::Post, 0x204C},   {69, Act::Post, 0},        {70, Act::Post, 0},      {71, Act::Post, 0},
    {72, Act::Post, 0},        {80, Act::Cas, 0},         {96, Act::Err, 0},       {97, Act::Err, 0},
    {128, Act::D45, 0},        {129, Act::Post, 0},       {130, Act::EstCnf, 0},   {131, Act::D3, 0},
    {132, Act::D45, 0},        {133, Act::Post, 0},       {134, Act::Post, 0},     {135, Act::Post, 0},
    {136, Act::Post, 0},       {137, Act::Sta, 0},        {138, Act::LqRing, 0},   {139, Act::Post, 0},
    {140, Act::W1, 0},         {141, Act::Post, 0},       {142, Act::Post, 0},     {146, Act::GetTsReq, 0},
    {147, Act::BrdParm, 0},    {148, Act::Post, 0},       {149, Act::D0, 0},       {150, Act::Post, 0},
    {151, Act::Post, 0},       {152, Act::Post, 0},       {153, Act::EstXtdx, 0},  {154, Act::CnfLst, 0},
    {155, Act::CnfMm, 0},      {156, Act::LqEvRing, 0},   {157, Act::CnfMore, 0},  {158, Act::Post, 0},
    {159, Act::Post, 0},       {180, Act::MxrTsReq, 0},   {181, Act::Post, 0},
};

const Row *find(unsigned sub) {
    for (const Row &r : kRows)
        if (r.sub == sub)
            return &r;
    return nullptr;
}

// Sub-commands whose status is not checked first.
bool own_status(Act a) { return a == Act::Cas || a == Act::Err || a == Act::LqRing || a == Act::LqEvRing; }

unsigned r(const View &v, int i) { return v.reply_u8(static_cast<std::size_t>(i)); }
unsigned w1(const View &v) { return v.reply_u16(2); }
unsigned w2(const View &v) { return v.reply_u16(4); }

void store_u8(NTK_DEVSTRUCT *d, unsigned v) {
    std::uint8_t b = static_cast<std::uint8_t>(v);
    store(d, &b, 1);
}
void store_u16(NTK_DEVSTRUCT *d, unsigned v, std::size_t off = 0) {
    std::uint16_t w = static_cast<std::uint16_t>(v);
    kvrn::drvmsg::dest_store(d->dv_parm, off, &w, 2);
}
void store_u32(NTK_DEVSTRUCT *d, std::uint32_t v) { store(d, &v, 4); }
// n data bytes from byte `from`, never past what was received.
void store_data(NTK_DEVSTRUCT *d, const View &v, int from, int n, std::size_t off = 0) {
    int have = std::max(0, std::min(n, v.len - from));
    kvrn::drvmsg::dest_store(d->dv_parm, off, have ? v.data + from : nullptr, static_cast<std::size_t>(have));
}

const std::uint8_t kPattern[8] = {1, 2, 4, 8, 16, 32, 64, 128};

void datrsp(int dev, NTK_DEVSTRUCT *d, const View &v) {
    // Bytes the board did not send count as a mismatch.
    unsigned char echo[8] = {static_cast<unsigned char>(r(v, 2)), static_cast<unsigned char>(r(v, 3)),
                             static_cast<unsigned char>(r(v, 4)), static_cast<unsigned char>(r(v, 5))};
    bool ok = v.len >= 4;
    for (int i = 0; i < 4 && ok; ++i)
        echo[4 + i] = static_cast<unsigned char>(v.byte(i));
    unsigned char result = ok && std::memcmp(echo, kPattern, 8) == 0 ? 0 : 255;
    store_u8(d, 0);
    store_u8(d, result);
    post(dev, 0x204B, 0, &result, 1);
}

void sgmd(NTK_DEVSTRUCT *d, const View &v) {
    unsigned count = r(v, 2);
    std::uint32_t bits = r(v, 3) | (r(v, 4) & 1) << 1 | (r(v, 5) & 1) << 2;
    // One bit per time slot; bits past 31 do not exist.
    for (unsigned i = 3; i < count && i < 32; ++i)
        bits |= static_cast<std::uint32_t>(v.byte(static_cast<int>(i) - 3) & 1) << i;
    store_u32(d, bits);
}

void sg(NTK_DEVSTRUCT *d, const View &v) {
    unsigned char first[3] = {static_cast<unsigned char>(r(v, 3)), static_cast<unsigned char>(r(v, 4)),
                              static_cast<unsigned char>(r(v, 5))};
    store(d, first, 3);
    int count = static_cast<int>(r(v, 2));
    if (count > 3)
        store_data(d, v, 0, count - 3, 3);
}

void bdst(NTK_DEVSTRUCT *d, const View &v) {
    std::uint32_t cur = 0;
    if (kvrn::drvmsg::dest_load(d->dv_parm, 0, &cur, 4) != 4)
        return;
    if (w1(v) & 0x08)
        cur |= 1;
    if (w1(v) & 0x10)
        cur |= 2;
    store_u32(d, cur);
}

int cas_error(unsigned result) {
    switch (result) {
    case 16: return ETK_CASDUPTMPL;
    case 17: return ETK_CASTMPLTBLFULL;
    case 18: return ETK_CASINVSUBCMD;
    case 19: return ETK_CASTMPLNOTFND;
    case 21: return ETK_CASTMPLSNDSTOP;
    case 22: return ETK_CASTMPLSNDNOTDONE;
    case 23: return ETK_CASNEXTTMPLNOTFND;
    default: return ETK_CASTERR;
    }
}

void cas(int dev, NTK_DEVSTRUCT *d, const View &v) {
    int n = v.len > 0 ? cas_answer_size(v.byte(0)) : -1;
    // The answer is taken only as far as it arrived.
    if (n > v.len)
        n = -1;
    if (n > 0)
        store_data(d, v, 0, n);
    unsigned lstat = r(v, 1);
    if (lstat != 0) {
        post(dev, TKEV_ERREVT, cas_error(v.byte(4) | v.byte(5) << 8));
    } else if (n == -1) {
        post(dev, TKEV_ERREVT, ETK_INVMSG);
    } else if (static_cast<unsigned>(n) != w1(v)) {
        post(dev, TKEV_ERREVT, ETK_MSGCNT);
    } else {
        post(dev, 80);
    }
}

bool estcnf(int dev, NTK_DEVSTRUCT *d, const View &v) {
    if (!kvrn::drvmsg::dest_isset(d->dv_parm))
        return false;
    int n = static_cast<int>(v.byte(47));
    // A list longer than the bytes received or than the caller's place is refused.
    std::size_t room;
    {
        std::lock_guard<std::mutex> g(d->dv_parm.lock);
        room = d->dv_parm.size;
    }
    if (2 * n > v.len || static_cast<std::size_t>(2 * n + 2) > room) {
        post(dev, TKEV_ERREVT, kInvParties);
        return true;
    }
    store_data(d, v, 0, 2 * n);
    store_u16(d, w2(v), static_cast<std::size_t>(2 * n));
    return false;
}

// A part of a conference list. The running offset is one byte: a part that
// would carry it past 255 marks the list as overlong (offset 0, which the
// running offset 1 + 48k never is), and the last part of such a list, or
// one whose total does not fit its byte, is refused. False when refused.
bool cnf_part(NTK_DEVSTRUCT *d, const View &v, bool last) {
    unsigned char off = 0;
    if (kvrn::drvmsg::dest_load(d->dv_parm, 0, &off, 1) != 1)
        return true;
    if (!last) {
        if (off != 0 && off + 48 <= 255) {
            store_data(d, v, 0, 48, off);
            store_u8(d, static_cast<unsigned char>(off + 48));
        } else {
            store_u8(d, 0);
        }
        return true;
    }
    int n = static_cast<int>(r(v, 2));
    if (off == 0 || (off - 1) / 4 + n > 255) {
        store_u8(d, 0);
        return false;
    }
    store_data(d, v, 0, 4 * n, off);
    store_u8(d, static_cast<unsigned>((off - 1) / 4 + n));
    return true;
}

void lqevring(int dev, const View &v) {
    unsigned lstat = r(v, 1);
    unsigned char data[2];
    // The station is idle before the ring's end is told: a caller woken by
    // the event may ring it again at once.
    _ntk_setidlestate(dev, 1);
    if (lstat != 0) {
        data[0] = static_cast<unsigned char>(lstat);
        data[1] = 0;
        post(dev, 0x404E, static_cast<int>(lstat), data, 2);
    } else {
        unsigned rb = r(v, 2);
        unsigned w = (rb & 0x04 ? 0x0004 : 0) | (rb & 0x08 ? 0x8000 : 0) | (rb & 0x20 ? 0x0020 : 0);
        kvrn::put_u16le(data, 0, w);
        post(dev, 0x404D, 0, data, 2);
    }
}

}  // namespace

void devsend_reply(int dev, NTK_DEVSTRUCT *d, const View &v) {
    unsigned sub = r(v, 6);
    const Row *row = find(sub);
    if (!row) {
        post_err1(dev, sub);
        return;
    }
    unsigned lstat = r(v, 1);
    if (!own_status(row->act) && lstat != 0) {
        post(dev, TKEV_ERREVT, static_cast<int>(lstat));
        if (row->act == Act::CnfLst)
            store_u8(d, 0);
        return;
    }
    long evt = row->evt ? row->evt : static_cast<long>(sub);
    unsigned char byte;
    switch (row->act) {
    case Act::Post: break;
    case Act::W1: store_u16(d, w1(v)); break;
    case Act::R2: store_u8(d, r(v, 2)); break;
    case Act::R2Data:
        byte = static_cast<unsigned char>(r(v, 2));
        store_u8(d, byte);
        post(dev, evt, 0, &byte, 1);
        return;
    case Act::DevInfo: store_data(d, v, 0, 16); break;
    case Act::BdSt: bdst(d, v); break;
    case Act::DatRsp: datrsp(dev, d, v); return;
    case Act::DnIn: store_u32(d, r(v, 2) << 24 | r(v, 3) << 16 | r(v, 4) << 8 | r(v, 5)); break;
    case Act::SgMd: sgmd(d, v); break;
    case Act::Sg: sg(d, v); break;
    case Act::Glob: store_u16(d, r(v, 3) << 8 | r(v, 4)); break;
    case Act::Cas: cas(dev, d, v); return;
    case Act::Err:
        byte = static_cast<unsigned char>(r(v, 2));
        post(dev, TKEV_ERREVT, static_cast<int>(lstat), &byte, 1);
        return;
    case Act::D45: store_data(d, v, 4, 2); break;
    case Act::EstCnf:
        if (!kvrn::drvmsg::dest_isset(d->dv_parm))
            return;
        if (estcnf(dev, d, v))
            return;
        break;
    case Act::D3: store_u8(d, v.byte(3)); break;
    case Act::Sta: {
        unsigned char b[4] = {static_cast<unsigned char>(r(v, 2)), static_cast<unsigned char>(r(v, 3)),
                              static_cast<unsigned char>(r(v, 4)), static_cast<unsigned char>(r(v, 5))};
        store(d, b, 4);
        break;
    }
    case Act::LqRing:
        if (lstat != 0)
            ntk_echo(dev, static_cast<unsigned char>(lstat));
        return;
    case Act::GetTsReq: {
        unsigned char b[2] = {static_cast<unsigned char>(r(v, 2)), static_cast<unsigned char>(r(v, 3))};
        store(d, b, 2);
        break;
    }
    case Act::BrdParm: store_data(d, v, 0, 47); break;
    case Act::D0: store_u8(d, v.byte(0)); break;
    case Act::EstXtdx:
        if (kvrn::drvmsg::dest_isset(d->dv_parm)) {
            store_u16(d, v.byte(0) | v.byte(1) << 8, 0);
            store_u16(d, w2(v), 2);
        }
        break;
    case Act::CnfLst:
        if (!cnf_part(d, v, true)) {
            post(dev, TKEV_ERREVT, kInvParties);
            return;
        }
        break;
    case Act::CnfMore: cnf_part(d, v, false); return;
    case Act::CnfMm: store_u16(d, v.byte(0) | v.byte(1) << 8); break;
    case Act::LqEvRing: lqevring(dev, v); return;
    case Act::MxrTsReq: {
        unsigned char b[2] = {static_cast<unsigned char>(r(v, 4)), static_cast<unsigned char>(r(v, 5))};
        store(d, b, 2);
        break;
    }
    }
    post(dev, evt);
}

}  // namespace tki
