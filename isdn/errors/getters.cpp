// Getters of the event data of a call-control event (CRN, line device,
// SAPI, CES), of what the decoder stored for a call (numbers, billing,
// subaddresses, cause, facility and user-user blocks, raw elements) and the
// per-line word the adapter parks with an incoming call.
#include <cerrno>

#include "isdn.h"
#include "kql.h"

namespace {

const unsigned char *ev(void *p) { return static_cast<const unsigned char *>(p); }

// Copies a stored string of a call; 963 when it is empty.
int string_getter(const char *fn, CRN crn, char *buf, const char *(*pick)(const CALL_STRUCT_T *)) {
    // The device is looked up before the trace object, which needs it.
    int dev = -1;
    if (cc_CRN2LineDev(crn, &dev) != 0 || dev == -1)
        return -1;
    isdn::Traced t(dev, crn, fn);
    CALL_STRUCT_T *cs = is_find_crnp(crn);
    if (!cs)
        return t.fail(isdn::kBadCrn, "crnptr == NULL");
    if (!buf)
        return t.fail(isdn::kBadParm, "buffer == NULL");
    const char *s = pick(cs);
    // At most 31 characters are taken and a zero byte is added, so buf needs room for 32; a number
    // of 10 digits writes 11 bytes.
    std::size_t n = strnlen(s, 31);
    if (n == 0)
        return t.fail(isdn::kNoInfo, "empty");
    std::memcpy(buf, s, n);
    buf[n] = 0;
    return t.ret(0);
}

const char *ani(const CALL_STRUCT_T *cs) { return cs->cs_anibuf; }
const char *dnis(const CALL_STRUCT_T *cs) { return cs->cs_dnisbuf; }
const char *billing(const CALL_STRUCT_T *cs) { return cs->cs_billingstr; }

// A block delivered once: copied while its ready flag is set, then cleared.
int flagged(isdn::Traced &t, CALL_STRUCT_T *cs, int flag, const void *src, std::size_t n, void *valuep, int err) {
    // A second read of the same block fails with err until the decoder sets the flag again.
    // Clearing it also makes room: user_user turns a new block away while its flag is 1.
    if (!cs->flags[flag])
        return t.fail(err, "information not ready");
    std::memcpy(valuep, src, n);
    cs->flags[flag] = 0;
    return t.ret(0);
}

// The incoming-call word's line record of a CRN, or null with the error recorded.
LD_CC_INFO_T *incoming_record(CRN crn) {
    int dev = -1;
    if (cc_CRN2LineDev(crn, &dev) != 0)
        return nullptr;
    // The claim only checks that the device is usable; the handle it returns is not kept.
    if (kq_claimdev(dev) == -1) {
        cc_seterror(isdn::kSystem);
        errno = EINVAL;
        return nullptr;
    }
    LD_CC_INFO_T *r = is_get_infop(dev);
    if (!r)
        cc_seterror(isdn::kSystem);
    return r;
}

}  // namespace

extern "C" {

int cc_GetCRN(CRN *crnp, void *evtdatap) {
    if (!evtdatap || !crnp)
        return -1;
    // All ones is the CRN mt_reply puts in before decoding, so an event that never got a call
    // gives -1 here and leaves *crnp untouched.
    std::uint32_t c = kvrn::get_u32le(ev(evtdatap), EC_CRN);
    if (c == 0xFFFFFFFFu)
        return -1;
    *crnp = c;
    return 0;
}

int cc_GetLineDev(int *linedevp, void *evtdatap) {
    if (!evtdatap || !linedevp)
        return -1;
    int d = static_cast<int>(kvrn::get_u32le(ev(evtdatap), EC_HANDLE));
    if (d == -1)
        return -1;
    *linedevp = d;
    return 0;
}

int cc_GetSAPI(unsigned char *sapip, void *evtdatap) {
    // The error is recorded under device -1, because without event data there is no device to
    // name.
    if (!sapip || !evtdatap) {
        isdntk_set_lasterr(-1, isdn::kNullPtr);
        return -1;
    }
    *sapip = ev(evtdatap)[EC_SAPI];
    return 0;
}

int cc_GetCES(unsigned char *cesp, void *evtdatap) {
    if (!cesp || !evtdatap) {
        isdntk_set_lasterr(-1, isdn::kNullPtr);
        return -1;
    }
    *cesp = ev(evtdatap)[EC_CES];
    return 0;
}

int cc_GetCallInfo(CRN crn, int info_id, void *valuep) {
    int dev = -1;
    if (cc_CRN2LineDev(crn, &dev) != 0)
        return -1;
    if (dev == -1) {
        cc_seterror(isdn::kBadCrn);
        return -1;
    }
    isdn::Traced t(dev, crn, "cc_GetCallInfo");
    CALL_STRUCT_T *cs = is_find_crnp(crn);
    if (!cs)
        return t.fail(isdn::kBadCrn, "crnptr == NULL");
    if (!valuep)
        return t.fail(isdn::kBadParm, "valuep == NULL");
    // The kinds differ in how often they can be read. Strings (1, 3, 4) and the cause (6) stay
    // with the call and can be read repeatedly; the blocks (2, 5, 7, 8) go through flagged and are
    // delivered once. The room needed at valuep depends on info_id, and no size is passed to check
    // it.
    switch (info_id) {
    case 1:
    case 3:
    case 4: {
        const char *s = info_id == 1 ? cs->cs_billingstr : info_id == 3 ? cs->cs_anibuf : cs->cs_dnisbuf;
        std::size_t n = strnlen(s, 31);
        if (n == 0)
            return t.fail(isdn::kNoInfo, "information not ready");
        std::memcpy(valuep, s, n);
        static_cast<char *>(valuep)[n] = 0;
        return t.ret(0);
    }
    // 773 is also what is_evt2errcode gives for CCEV_FACILITY_NOTREADY.
    case 2: return flagged(t, cs, NFACILITY_INFO_FLAG, &cs->cs_nsfc, sizeof cs->cs_nsfc, valuep, 773);
    case 5: return flagged(t, cs, CALLED_SUB_INFO_FLAG, cs->cs_calledsub, SUBADDR_SZ, valuep, isdn::kNoInfo);
    case 6: {
        // Going through a 32-bit local fixes the result at four bytes, and memcpy puts no
        // alignment demand on valuep. A cause of 0 is still a success.
        std::uint32_t c = cs->cs_cause;
        std::memcpy(valuep, &c, 4);
        return t.ret(0);
    }
    case 7: return flagged(t, cs, USER2USER_INFO_FLAG, &cs->cs_uui, sizeof cs->cs_uui, valuep, isdn::kNoInfo);
    case 8: return flagged(t, cs, CALLING_SUB_INFO_FLAG, cs->cs_callingsub, SUBADDR_SZ, valuep, isdn::kNoInfo);
    // Raw elements are kept per line, not per call, so the request goes by device.
    case U_IES: return t.ret(cc_GetInfoElem(dev, static_cast<IE_BLK *>(valuep)));
    default:
        isdn::trace_error(dev, crn, "cc_GetCallInfo", "Invalid info_id=0x%X", info_id);
        return t.fail(isdn::kBadParm, "info_id");
    }
}

int cc_GetSigInfo(void *valuep, int info_id, void *evtdatap) {
    if (!evtdatap) {
        errno = EINVAL;
        cc_seterror(isdn::kBadParm);
        return -1;
    }
    int dev = static_cast<int>(kvrn::get_u32le(ev(evtdatap), EC_HANDLE));
    CRN crn = kvrn::get_u32le(ev(evtdatap), EC_CRN);
    // Everything but raw elements belongs to the call, so cc_GetCallInfo takes over, including the
    // null check of valuep.
    if (info_id != U_IES)
        return cc_GetCallInfo(crn, info_id, valuep);
    isdn::Traced t(dev, crn, "cc_GetSigInfo");
    if (!valuep)
        return t.fail(isdn::kBadParm, "valuep == NULL");
    // The sequence number picks the ring entry that came with this event. With several entries in
    // use keep_raw packs it as 0x8000, the sequence shifted left by 10 and the index: sequence 3
    // at index 2 gives 0x8C02.
    int seq = static_cast<int>(kvrn::get_u32le(ev(evtdatap), EC_SEQNO));
    return t.ret(is_GetInfoElemEX(dev, static_cast<IE_BLK *>(valuep), seq) == 0 ? 0 : -1);
}

int cc_GetANI(CRN crn, char *anibuf) { return string_getter("cc_GetANI", crn, anibuf, ani); }
int cc_GetDNIS(CRN crn, char *dnisbuf) { return string_getter("cc_GetDNIS", crn, dnisbuf, dnis); }
int cc_GetBilling(CRN crn, char *billingbuf) { return string_getter("cc_GetBilling", crn, billingbuf, billing); }

int cc_SetIncomingCallInfo(CRN crn, unsigned int word) {
    LD_CC_INFO_T *r = incoming_record(crn);
    if (!r)
        return -1;
    // There is one word per line, not per call, so a second set before a get replaces the first.
    r->lc_incoming_word = word;
    r->lc_incoming_valid = 1;
    return 0;
}

int cc_GetIncomingCallInfo(CRN crn, unsigned int *wordp) {
    LD_CC_INFO_T *r = incoming_record(crn);
    if (!r)
        return -1;
    // Reading consumes the word, even when wordp is null. With nothing parked the result is still
    // 0 and *wordp keeps its old value, so a caller that must tell the cases apart has to preset
    // it.
    if (r->lc_incoming_valid) {
        if (wordp)
            *wordp = r->lc_incoming_word;
        r->lc_incoming_valid = 0;
    }
    return 0;
}

int cc_DeleteIncomingCallInfo(CRN crn) {
    // Deleting is a read whose value is thrown away; it returns 0 even if no word was parked.
    unsigned int scratch = 0;
    return cc_GetIncomingCallInfo(crn, &scratch);
}
}
