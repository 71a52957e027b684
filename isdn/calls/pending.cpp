// The pending user elements of a line: raw elements the application gives
// ahead of a command, sent behind the elements that command builds.
#include "calls/command.h"

extern "C" {

// Adds the raw bytes behind those already pending, so several calls build up one list, which
// append_pending later sends and empties.
int cc_SetInfoElem(int linedev, IE_BLK *iep) {
    isdn::Traced t(linedev, 0, "cc_SetInfoElem");
    isdn::trace(g_IsdnTlgExternalEntryArgs, linedev, 0, "cc_SetInfoElem", "iep=0x%lX",
                static_cast<unsigned long>(reinterpret_cast<std::uintptr_t>(iep)));
    LD_CC_INFO_T *r = is_get_infop(linedev);
    if (!r || !r->lc_ie)
        return t.fail(isdn::kSystem, "ldp == NULL");
    if (!iep)
        return t.fail(isdn::kBadParm, "iep == NULL");
    isdn::trace(g_IsdnTlgExternalParms, linedev, 0, "cc_SetInfoElem", "length=0x%X,data=0x%lX",
                static_cast<unsigned>(iep->length),
                static_cast<unsigned long>(reinterpret_cast<std::uintptr_t>(iep->data)));
    // Rejecting zero and negative lengths first is what makes the unsigned conversion below sound.
    if (iep->length <= 0 || iep->length > IE_BLK_CAPACITY)
        return t.fail(isdn::kBadParm, "iep->length out of range");
    std::uint32_t have = kvrn::get_u32le(r->lc_ie, 0);
    std::uint32_t n = static_cast<std::uint32_t>(iep->length);
    // The total must stay below MAXINFOELEMSIZE; reaching it exactly is refused, and what was
    // pending is left untouched.
    if (n + have >= MAXINFOELEMSIZE)
        return t.fail(E_ISMAXLEN, "(iep->length + ldp->lc_ie->length >= MAXINFOELEMSIZE)");
    // Offset 4 skips the count. With 10 bytes pending and 6 new ones, the copy starts at offset 14
    // and the count becomes 16.
    std::memcpy(r->lc_ie + 4 + have, iep->data, n);
    kvrn::put_u32le(r->lc_ie, 0, have + n);
    return t.ret(0);
}
}
