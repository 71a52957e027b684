// The two per-line allocators: CRN slots (0x80000000 | slot << 26 | driver
// handle) and firmware call ids (0x8000 | (n - 1) << 10 | handle), both a
// rotating first fit over 32 bits, and their release.
#include <cerrno>

#include "isdn.h"
#include "kql.h"

namespace {

bool bit(const unsigned char *map, unsigned i) { return map[i / 8] & (1u << (i % 8)); }
void set_bit(unsigned char *map, unsigned i) { map[i / 8] = static_cast<unsigned char>(map[i / 8] | (1u << (i % 8))); }
void clear_bit(unsigned char *map, unsigned i) {
    map[i / 8] = static_cast<unsigned char>(map[i / 8] & ~(1u << (i % 8)));
}

// The first clear number 1..32 from rotator + 1 on, each probed once; 0 when none.
unsigned first_fit(const unsigned char *map, unsigned rotator) {
    // A rotator of 0 starts at number 1, 3 starts at 4, and 32 wraps round to 1. Starting past the
    // last number delays the reuse of one just released.
    unsigned k = rotator + 1;
    if (k > 32)
        k = 1;
    for (int probes = 0; probes < 32; ++probes) {
        if (!bit(map, k - 1))
            return k;
        k = k == 32 ? 1 : k + 1;
    }
    return 0;
}

void args_line(const char *fn, int dev, const char *what, unsigned long v) {
    isdn::trace(g_IsdnTlgInternalEntryArgs, dev, 0, fn, "ddd: %d, %s: %lu", dev, what, v);
}

}  // namespace

extern "C" {

// Marks the slot as taken but leaves the rotator alone; is_get_next_crn moves it once the call is
// in the table. The result is the slot, 0 to 31, one less than the number from first_fit.
int new_find_crn(LD_CC_INFO_T *ldp) {
    if (!ldp)
        return -1;
    unsigned k = first_fit(ldp->lc_crn_map, ldp->lc_crn_rotator);
    if (k == 0) {
        ntk_set_lasterr(ldp->lc_dev_handle, isdn::kBadCrn);
        return -1;
    }
    set_bit(ldp->lc_crn_map, k - 1);
    isdn::trace(g_IsdnTlgInternalExitArgs, ldp->lc_dev_handle, 0, "new_find_crn", "Return (rotator - 1): %u", k - 1);
    return static_cast<int>(k - 1);
}

int new_release_crn(int dev, CRN crn) {
    args_line("new_release_crn", dev, "crn", crn);
    LD_CC_INFO_T *r = is_get_infop(dev);
    if (!r) {
        ntk_set_lasterr(dev, isdn::kNullPtr);
        return -1;
    }
    // Bits 26 to 30 hold the slot, and the mask drops the marker in bit 31: 0x8C000005 shifts down
    // to 35, which gives slot 3.
    clear_bit(r->lc_crn_map, (crn >> 26) & 31);
    return 0;
}

int is_get_next_crn(int dev) {
    LD_CC_INFO_T *r = is_get_infop(dev);
    if (!r) {
        isdn::trace_error(dev, 0, "is_get_next_crn", "lcptr == NULL");
        return -1;
    }
    int h = kq_claimdev(dev);
    if (h == -1) {
        ntk_set_lasterr(dev, isdn::kSystem);
        errno = EINVAL;
        return -1;
    }
    int slot = new_find_crn(r);
    if (slot == -1)
        return -1;
    // The handle has to fit in the low 26 bits, or it would run into the slot. Slot 3 with handle
    // 5 gives 0x8C000005.
    CRN crn = 0x80000000u | static_cast<unsigned>(slot) << 26 | static_cast<unsigned>(h);
    CALL_STRUCT_T *cs = is_alloc_call_struct(crn);
    if (!cs) {
        // From here on a failure must give the slot back, or it would stay taken with no call to
        // release it. The rotator has not moved yet, so the next attempt starts at the same place.
        clear_bit(r->lc_crn_map, static_cast<unsigned>(slot));
        return -1;
    }
    if (is_insert_crn(dev, cs) != 0) {
        is_dealloc_call_struct(cs);
        clear_bit(r->lc_crn_map, static_cast<unsigned>(slot));
        return -1;
    }
    r->lc_crn_rotator = static_cast<unsigned>(slot) + 1;
    // Bit 31 makes a valid CRN negative as an int, so callers must compare with -1 and not test
    // for less than 0.
    return static_cast<int>(crn);
}

int is_release_crn(int dev, CRN crn) {
    // The call leaves the table before its structure is freed, so the table does not keep a
    // pointer to freed memory. An unknown CRN stops here with its slot bit untouched.
    CALL_STRUCT_T *cs = is_remove_crn(dev, crn);
    if (!cs)
        return -1;
    is_dealloc_call_struct(cs);
    return new_release_crn(dev, crn);
}

unsigned short new_get_next_callid(int dev) {
    isdn::trace(g_IsdnTlgInternalEntryLabel, dev, 0, "new_get_next_callid", "Enter");
    LD_CC_INFO_T *r = is_get_infop(dev);
    if (!r) {
        ntk_set_lasterr(dev, isdn::kNullPtr);
        return IS_INVCALLID;
    }
    int h = kq_claimdev(dev);
    if (h == -1) {
        ntk_set_lasterr(dev, isdn::kSystem);
        errno = EINVAL;
        return IS_INVCALLID;
    }
    unsigned n = first_fit(r->lc_callid_map, r->lc_callid_rotator);
    if (n == 0) {
        ntk_set_lasterr(dev, isdn::kBadCallid);
        return IS_INVCALLID;
    }
    set_bit(r->lc_callid_map, n - 1);
    // Unlike the CRN rotator this one moves at once, since no step after it can fail.
    r->lc_callid_rotator = static_cast<unsigned short>(n);
    // Only the handle's low 10 bits go in, so the id number keeps its bits.
    unsigned id = 0x8000u | (n - 1) << 10 | (static_cast<unsigned>(h) & 0x3FF);
    // The third number on handle 5 gives 0x8000 | 2 << 10 | 5 = 0x8805.
    isdn::trace(g_IsdnTlgInternalExitArgs, dev, 0, "new_get_next_callid", "Return callid: %u", id);
    return static_cast<unsigned short>(id);
}

int new_release_callid(int dev, unsigned short callid) {
    args_line("new_release_callid", dev, "callid", callid);
    LD_CC_INFO_T *r = is_get_infop(dev);
    if (!r) {
        ntk_set_lasterr(dev, isdn::kNullPtr);
        return -1;
    }
    // Ids from new_get_next_callid have the top bit set, so one without it owns no bit here and
    // the release succeeds without a change.
    if (!(callid & 0x8000))
        return 0;
    // Reverses the packing: 0x8805 shifts down to 34, and the mask removes the marker bit and
    // leaves 2.
    clear_bit(r->lc_callid_map, (callid >> 10) & 31u);
    return 0;
}
}
