// The call list of a line (newest call first) and the reference-counted call
// structures it holds, with the look-ups by CRN, call id and line.
#include <cerrno>
#include <cstdlib>

#include "isdn.h"

extern "C" {

// Ties calls to lines through small heap elements: each one points to a call structure and carries
// the index of its line's record, and the record holds the head of the list. The two have separate
// lifetimes: removing a CRN frees the element and hands the call structure back, while the
// structure itself ends through its reference count. Look-ups by CRN or call id walk these same
// lists, on one line or over the table. The mutex from isdn::critical() is a plain std::mutex, so
// code that holds it must not call a function here that takes it again.
LINK_ELEMENT_T *is_alloc_link_element(void) {
    isdn::Hold h;
    auto *le = static_cast<LINK_ELEMENT_T *>(std::calloc(1, sizeof(LINK_ELEMENT_T)));
    // calloc leaves 0, which is the index of the first record, so -1 is set to mark an element
    // that is on no line yet. cc_CRN2LineDev tests for it.
    if (le)
        le->le_ldidx = -1;
    return le;
}

int is_dealloc_link_element(LINK_ELEMENT_T *le) {
    if (!le)
        return 0;
    isdn::Hold h;
    std::lock_guard<std::mutex> g(isdn::critical());
    std::memset(le, 0, sizeof *le);
    std::free(le);
    return 0;
}

int is_insert_crn(int dev, CALL_STRUCT_T *cs) {
    // The index is wanted here rather than the record's address, because the element stores it in
    // le_ldidx.
    int idx = is_exist_dev_handle(dev);
    if (idx < 0)
        return -1;
    LINK_ELEMENT_T *le = is_alloc_link_element();
    if (!le) {
        isdn::trace_error(dev, cs ? cs->cs_crn : 0, "is_insert_crn", "leptr == NULL");
        return -1;
    }
    std::lock_guard<std::mutex> g(isdn::critical());
    LD_CC_INFO_T &r = ld_cc_info[idx];
    le->le_csptr = cs;
    le->le_ldidx = idx;
    // The old head is linked behind the new element before the head is overwritten. With A, B on
    // the list, inserting C gives C, A, B.
    le->next = r.lc_crn_list;
    if (r.lc_crn_list)
        r.lc_crn_list->prev = le;
    le->prev = nullptr;
    r.lc_crn_list = le;
    return 0;
}

// Takes no lock itself, since several callers already hold the mutex. The first match wins, so of
// two elements with the same CRN the newer is found.
static LINK_ELEMENT_T *find_on(LD_CC_INFO_T *ldp, CRN crn) {
    for (LINK_ELEMENT_T *le = ldp->lc_crn_list; le; le = le->next)
        if (le->le_csptr && le->le_csptr->cs_crn == crn)
            return le;
    return nullptr;
}

LINK_ELEMENT_T *is_get_ld_link_element(LD_CC_INFO_T *ldp, CRN crn) {
    if (!ldp)
        return nullptr;
    std::lock_guard<std::mutex> g(isdn::critical());
    return find_on(ldp, crn);
}

// Unlinks the element and returns its call structure with the reference count unchanged; releasing
// that is up to the caller. An unknown CRN gives null without a trace, an unknown line gives null
// with one.
CALL_STRUCT_T *is_remove_crn(int dev, CRN crn) {
    LD_CC_INFO_T *r = is_get_infop(dev);
    if (!r) {
        isdn::trace_error(dev, crn, "is_remove_crn", "ldptr == NULL");
        return nullptr;
    }
    LINK_ELEMENT_T *le = nullptr;
    {
        // This block must end before is_dealloc_link_element is called, because that function
        // locks the same mutex.
        std::lock_guard<std::mutex> g(isdn::critical());
        le = find_on(r, crn);
        if (!le)
            return nullptr;
        // An element without a predecessor is the head, so the record's list pointer moves on
        // instead.
        if (le->prev)
            le->prev->next = le->next;
        else if (r->lc_crn_list == le)
            r->lc_crn_list = le->next;
        if (le->next)
            le->next->prev = le->prev;
    }
    // Read before the element is released, as is_dealloc_link_element zeroes and frees it.
    CALL_STRUCT_T *cs = le->le_csptr;
    is_dealloc_link_element(le);
    return cs;
}

LINK_ELEMENT_T *is_get_link_element(CRN crn) {
    std::lock_guard<std::mutex> g(isdn::critical());
    for (LD_CC_INFO_T &r : ld_cc_info) {
        if (r.lc_dev_handle == -1)
            continue;
        if (LINK_ELEMENT_T *le = find_on(&r, crn))
            return le;
    }
    return nullptr;
}

// A miss sets errno and the kBadCrn error besides returning null, also when is_alloc_call_struct
// merely asks whether the CRN exists.
CALL_STRUCT_T *is_find_crnp(CRN crn) {
    LINK_ELEMENT_T *le = is_get_link_element(crn);
    if (!le || !le->le_csptr) {
        errno = EINVAL;
        cc_seterror(isdn::kBadCrn);
        return nullptr;
    }
    return le->le_csptr;
}

// The CRN is checked before the pointer, so an unknown CRN gives kBadCrn even when linedevp is
// null. The output is written only on success.
int cc_CRN2LineDev(CRN crn, int *linedevp) {
    IsdnTlgInit();
    LINK_ELEMENT_T *le = is_get_link_element(crn);
    if (!le || le->le_ldidx == -1) {
        errno = EINVAL;
        cc_seterror(isdn::kBadCrn);
        isdn::trace_error(0, crn, "is_CRN2LineDev", "leptr == NULL || leptr->le_ldidx == -1");
        return -1;
    }
    int dev = ld_cc_info[le->le_ldidx].lc_dev_handle;
    if (dev < 0) {
        errno = EINVAL;
        cc_seterror(isdn::kBadCrn);
        isdn::trace_error(0, crn, "is_CRN2LineDev", "*linedevp < 0");
        return -1;
    }
    if (!linedevp) {
        cc_seterror(isdn::kNullPtr);
        return -1;
    }
    *linedevp = dev;
    return 0;
}

// State -1 is what is_alloc_call_struct sets, so a fresh call stays unreported until its state
// changes.
static bool reported(const CALL_STRUCT_T *cs) { return cs && cs->cs_state != 2 && cs->cs_state != -1; }

int cc_LineDev2CRN(int linedev) {
    IsdnTlgInit();
    LD_CC_INFO_T *r = is_get_infop(linedev);
    if (r)
        for (LINK_ELEMENT_T *le = r->lc_crn_list; le; le = le->next)
            if (reported(le->le_csptr))
                return static_cast<int>(le->le_csptr->cs_crn);
    errno = EINVAL;
    cc_seterror(isdn::kBadParm);
    isdn::trace_error(linedev, 0, "is_LineDev2CRN", "no call");
    return -1;
}

// Takes the newest call whatever its state, whereas cc_LineDev2CRN passes over unreported ones.
int is_LineDev2CRN0(int dev) {
    LD_CC_INFO_T *r = is_get_infop(dev);
    if (r && r->lc_crn_list && r->lc_crn_list->le_csptr)
        return static_cast<int>(r->lc_crn_list->le_csptr->cs_crn);
    errno = EINVAL;
    cc_seterror(isdn::kBadParm);
    return -1;
}

// The array must have room for MAX_CALLS_PER_LINE entries. An unknown line or a null array still
// returns 0, with a count of 0.
int is_GetAllCRN(int dev, int *countp, CRN *crns) {
    int n = 0;
    LD_CC_INFO_T *r = is_get_infop(dev);
    if (r && crns)
        for (LINK_ELEMENT_T *le = r->lc_crn_list; le && n < MAX_CALLS_PER_LINE; le = le->next)
            if (reported(le->le_csptr))
                crns[n++] = le->le_csptr->cs_crn;
    if (countp)
        *countp = n;
    return 0;
}

CALL_STRUCT_T *is_get_ldcrnp(LD_CC_INFO_T *ldp, CRN crn) {
    if (!ldp)
        return nullptr;
    LINK_ELEMENT_T *le = find_on(ldp, crn);
    return le ? le->le_csptr : nullptr;
}

CALL_STRUCT_T *is_get_crnp(int dev, CRN crn) { return is_get_ldcrnp(is_get_infop(dev), crn); }

// A call not yet mapped holds IS_INVCALLID, so searching for that value finds the newest unmapped
// call.
CALL_STRUCT_T *is_get_ldcallidp(LD_CC_INFO_T *ldp, unsigned short callid) {
    if (!ldp)
        return nullptr;
    for (LINK_ELEMENT_T *le = ldp->lc_crn_list; le; le = le->next)
        if (le->le_csptr && le->le_csptr->cs_callid == callid)
            return le->le_csptr;
    return nullptr;
}

CALL_STRUCT_T *is_get_callidp(int dev, unsigned short callid) { return is_get_ldcallidp(is_get_infop(dev), callid); }

int is_map_crn2callid(int dev, CRN crn, unsigned short callid) {
    CALL_STRUCT_T *cs = is_get_crnp(dev, crn);
    if (!cs)
        return -1;
    cs->cs_callid = callid;
    return 0;
}

CRN is_callid2crn(int dev, unsigned short callid) {
    CALL_STRUCT_T *cs = is_get_callidp(dev, callid);
    return cs ? cs->cs_crn : 0xFFFFFFFFu;
}

unsigned short is_crn2callid(int dev, CRN crn) {
    CALL_STRUCT_T *cs = is_get_crnp(dev, crn);
    return cs ? cs->cs_callid : IS_INVCALLID;
}

// A known CRN gives the same structure with one more reference; otherwise a new one starts at
// count 1. The new structure is on no list until is_insert_crn links it, and only then can a
// second call find it.
CALL_STRUCT_T *is_alloc_call_struct(CRN crn) {
    if (CALL_STRUCT_T *cs = is_find_crnp(crn)) {
        std::lock_guard<std::mutex> g(isdn::critical());
        cs->cs_refcnt++;
        return cs;
    }
    CALL_STRUCT_T *cs = nullptr;
    {
        isdn::Hold h;
        cs = static_cast<CALL_STRUCT_T *>(std::calloc(1, sizeof(CALL_STRUCT_T)));
    }
    if (!cs)
        return nullptr;
    std::lock_guard<std::mutex> g(isdn::critical());
    cs->cs_crn = crn;
    cs->cs_callid = IS_INVCALLID;
    cs->cs_state = -1;
    cs->cs_refcnt = 1;
    return cs;
}

int is_dealloc_call_struct(CALL_STRUCT_T *cs) {
    if (!cs)
        return 0;
    isdn::Hold h;
    std::lock_guard<std::mutex> g(isdn::critical());
    // The last reference frees. From a count of 2, the first call leaves 1 and the second releases
    // the memory.
    if (cs->cs_refcnt < 2)
        std::free(cs);
    else
        cs->cs_refcnt--;
    return 0;
}
}
