// The make-call block: number types, plans and texts converted from the
// core's generic block, bearer, facility and user-information values from
// its further parameters, and the sending-complete element.
#include <cstddef>
#include <cstring>

#include "adapter.h"
#include "config_entry.h"
#include "makecall.h"
#include "parmblk.h"
#include "parmwalk.h"

namespace ucis {
namespace {

// These offsets pin the layout shared with the core. Each text takes 128 bytes and two bytes of
// type and plan follow it: 130 + 128 = 258, then 260 for the next text.
static_assert(offsetof(UCGenMakeCallBlk, destination_number_type) == 128);
static_assert(offsetof(UCGenMakeCallBlk, destination_sub_phone_number) == 130);
static_assert(offsetof(UCGenMakeCallBlk, destination_sub_number_type) == 258);
static_assert(offsetof(UCGenMakeCallBlk, origination_phone_number) == 260);
static_assert(offsetof(UCGenMakeCallBlk, origination_number_type) == 388);
static_assert(offsetof(UCGenMakeCallBlk, origination_sub_phone_number) == 390);
static_assert(offsetof(UCGenMakeCallBlk, origination_sub_number_type) == 518);
static_assert(offsetof(UCGenMakeCallBlk, sending_complete) == 523);
// The pointer follows the byte at 523. At 524 it is aligned for 4 bytes, while an 8-byte pointer
// needs padding up to 528.
static_assert(offsetof(UCGenMakeCallBlk, parms) == (sizeof(void *) == 8 ? 528 : 524));
static_assert(offsetof(MAKECALL_BLK, destination_sub_phone_number) == 9);
static_assert(offsetof(MAKECALL_BLK, origination_phone_number) == 43);
static_assert(offsetof(MAKECALL_BLK, origination_sub_phone_number) == 77);
// An odd offset for a pointer holds only while the structure is packed.
static_assert(offsetof(MAKECALL_BLK, usrinfo_bufp) == 119);

const char *const kFunc = "prepare_makecall_blk";

// A generic value in the call control's terms; 0xFF when it has none.
unsigned char converted(int uc_value, ValueType type) {
    // Starts out of range, so a conversion that reports success without writing a value still ends
    // as 0xFF.
    int cc = -1;
    // The range is tested before narrowing; otherwise 0x101 would turn into a valid-looking 1.
    if (convertUCtoCCValue(uc_value, &cc, type) != 0 || cc < 0 || cc > 0xFF)
        return 0xFF;
    return static_cast<unsigned char>(cc);
}

// Copies a text into a field of MAKECALL_NUM_SZ bytes; false when it does
// not fit with its terminator.
bool copy_text(char (&field)[MAKECALL_NUM_SZ], const char (&text)[UC_MAKECALL_TEXT]) {
    // Bounded, because a text may fill its whole array and have no terminator.
    std::size_t n = strnlen(text, UC_MAKECALL_TEXT);
    // A length equal to the field size is refused too, since the terminator needs the last byte.
    if (n >= MAKECALL_NUM_SZ)
        return false;
    std::memcpy(field, text, n);
    field[n] = '\0';
    return true;
}

// These are row numbers of kRules, in the same order: kUsrRate is 2 and row 2 is UCPARM_RATE. A
// row added or moved there must be added or moved here as well.
enum Field { kXferCap, kUsrL1, kUsrRate, kXferMode, kXferRate, kFacCoding, kFacFeature };

const ParmRule kRules[] = {
    {UCSET_CHAN_CAPABILITY, UCPARM_TYPE, 4, false, "UCPARM_TYPE"},
    {UCSET_CHAN_CAPABILITY, UCPARM_CAPABILITY, 4, false, "UCPARM_CAPABILITY"},
    {UCSET_CHAN_CAPABILITY, UCPARM_RATE, 4, false, "UCPARM_RATE"},
    {UCIS_SET_BEARERCHNL, UCIS_PARM_TRANSFERMODE, 4, false, "UCIS_PARM_TRANSFERMODE"},
    {UCIS_SET_BEARERCHNL, UCIS_PARM_TRANSFERRATE, 4, false, "UCIS_PARM_TRANSFERRATE"},
    {UCIS_SET_FACILITY, UCIS_PARM_FACILITY_CODINGVALUE, 4, false, "UCIS_PARM_FACILITY_CODINGVALUE"},
    {UCIS_SET_FACILITY, UCIS_PARM_FACILITY_FEATURESERVICE, 4, false, "UCIS_PARM_FACILITY_FEATURESERVICE"},
};

// Capability, layer 1 protocol and rate are translated from the core's values; the other four are
// already in the call control's terms and are taken as their first byte. A translated value with
// no counterpart becomes 0xFF, the same as not set, and does not refuse the call.
void take_parm(MAKECALL_BLK &b, int rule, const UCParmData *e) {
    int v = static_cast<int>(parm_value(e));
    unsigned char first = e->value_buf[0];
    switch (rule) {
    case kXferCap: b.BC_xfer_cap = converted(v, eBC_XFER_CAP); break;
    case kUsrL1: b.usrinfo_layer1_protocol = converted(v, eBC_USR_L1PROTOCOL); break;
    case kUsrRate: b.usr_rate = converted(v, eBC_USR_RATE); break;
    case kXferMode: b.BC_xfer_mode = first; break;
    case kXferRate: b.BC_xfer_rate = first; break;
    case kFacCoding: b.facility_coding_value = first; break;
    case kFacFeature: b.facility_feature_service = first; break;
    default: break;
    }
}

}  // namespace

// The block is built in a local copy, so a null gen, an overlong text or a refused parameter
// leaves *out untouched.
int prepare_makecall_blk(int dev, const UCGenMakeCallBlk *gen, MAKECALL_BLK *out) {
    WalkFor w{dev, 0, kFunc};
    if (!gen)
        return -1;
    MAKECALL_BLK b;
    // 0xFF stands for not set: without a rate parameter, for instance, usr_rate goes out as 0xFF.
    std::memset(&b, 0xFF, sizeof b);

    // Numbers and subaddresses use different value types for the conversion, so the constants must
    // not be swapped between the pairs below.
    b.destination_number_type = converted(gen->destination_number_type, eADDR_TYPE);
    b.destination_number_plan = converted(gen->destination_number_plan, eADDR_PLAN);
    b.destination_sub_number_type = converted(gen->destination_sub_number_type, eSUBADDR_TYPE);
    b.destination_sub_number_plan = converted(gen->destination_sub_number_plan, eSUBADDR_PLAN);
    b.origination_number_type = converted(gen->origination_number_type, eADDR_TYPE);
    b.origination_number_plan = converted(gen->origination_number_plan, eADDR_PLAN);
    b.origination_sub_number_type = converted(gen->origination_sub_number_type, eSUBADDR_TYPE);
    b.origination_sub_number_plan = converted(gen->origination_sub_number_plan, eSUBADDR_PLAN);
    // A text longer than its field would be cut or run over it.
    if (!copy_text(b.destination_sub_phone_number, gen->destination_sub_phone_number) ||
        !copy_text(b.origination_phone_number, gen->origination_phone_number) ||
        !copy_text(b.origination_sub_phone_number, gen->origination_sub_phone_number))
        return refuse_arg(w, "phone number text longer than its field");

    if (gen->parms &&
        walk_parms(w, gen->parms, kRules, [&b](int rule, const UCParmData *e) { take_parm(b, rule, e); }) != 0)
        return -1;

    int result = 0;
    // Set last: a refused block leaves no element pending on the line.
    if (gen->sending_complete == 1) {
        // Sending complete is a single-octet element in Q.931, hence a length of 1 and the one
        // byte 0xA1.
        IE_BLK ie;
        std::memset(&ie, 0, sizeof ie);
        ie.length = 1;
        ie.data[0] = 0xA1;
        if (cc_SetInfoElem(dev, &ie) != 0) {
            trace(Label::Error, dev, 0, kFunc, "cc_SetInfoElem failed");
            // The negative result makes ucis_MakeCall stop before it places the call.
            result = -1;
        }
    }
    // The 0xFF fill would otherwise leave both pointers non-null and pointing nowhere.
    b.usrinfo_bufp = nullptr;
    b.nsfc_bufp = nullptr;
    std::memcpy(out, &b, sizeof b);
    return result;
}

}  // namespace ucis
