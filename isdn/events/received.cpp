// Reading the elements a line received: the single buffer (taken once) and
// the sequence-numbered ring (read again until overwritten), and the
// application's user attribute of a line.
#include "isdn.h"

namespace {

// The elements of a ring entry into the caller's block, at most what it holds.
void copy_out(const unsigned char *entry, unsigned count, IE_BLK *iep) {
    // Longer elements are cut without an error, and length reports the shortened count. The data
    // starts after the entry's four-byte leading word.
    unsigned n = count > MAXRCVINFOELEMSIZE ? MAXRCVINFOELEMSIZE : count;
    iep->length = static_cast<short>(n);
    std::memcpy(iep->data, entry + 4, n);
}

}  // namespace

extern "C" {

int cc_GetInfoElem(int linedev, IE_BLK *iep) {
    isdn::Traced t(linedev, 0, "cc_GetInfoElem");
    LD_CC_INFO_T *r = is_get_infop(linedev);
    if (!r || !r->lc_rie)
        return t.fail(isdn::kSystem, "ldp == NULL");
    // Both modes keep their elements in lc_rie but lay them out differently, so each reader
    // refuses the other's mode.
    if (r->lc_multi_ie)
        return t.fail(976, "Use cc_GetSigInfo()- RECEIVE_INFO_BUF enabled");
    std::uint32_t len = kvrn::get_u32le(r->lc_rie, 0);
    if (len == 0)
        return t.fail(771, "Information not available");
    if (!iep)
        return t.fail(isdn::kBadParm, "iep == NULL");
    copy_out(r->lc_rie, len & 0xFFFF, iep);
    // Zeroing the word marks the buffer as taken, so a second call fails with 771. A null iep has
    // failed earlier and leaves the elements in place.
    kvrn::put_u32le(r->lc_rie, 0, 0);
    return t.ret(0);
}

int is_GetInfoElemEX(int linedev, IE_BLK *iep, int seqNo) {
    isdn::Traced t(linedev, 0, "cc_GetInfoElemEx");
    LD_CC_INFO_T *r = is_get_infop(linedev);
    if (!r || !r->lc_rie)
        return t.fail(isdn::kSystem, "ldp == NULL");
    if (!r->lc_multi_ie)
        return t.fail(977, "RECEIVE_INFO_BUF not enabled");
    // The low byte of seqNo is the ring index and bit 15 must be set. For example, 0x8403 selects
    // entry 3, provided the ring has more than three entries.
    unsigned idx = static_cast<unsigned>(seqNo) & 0xFF;
    if (idx >= r->lc_max_rie || !(seqNo & 0x8000))
        return t.fail(771, "Information not available");
    if (!iep)
        return t.fail(isdn::kBadParm, "iep == NULL");
    const unsigned char *entry = r->lc_rie + static_cast<std::size_t>(idx) * RIE_ENTRY_SZ;
    std::uint32_t word = kvrn::get_u32le(entry, 0);
    // Bits 10 to 15 must match those stored in the entry. With seqNo 0x8403, a word of 0x8419
    // matches and gives 25 bytes, while 0x8819 means the entry has been reused and fails with 978.
    if ((word & 0xFC00) != (static_cast<unsigned>(seqNo) & 0xFC00))
        return t.fail(978, "Data must be overwritten use cc_SetParm(RECEIVE_INFO_BUF)");
    // The entry is left untouched, so the same number can be read again.
    copy_out(entry, word & 0x1FF, iep);
    return t.ret(0);
}

int cc_SetUsrAttr(int linedev, unsigned int attr) {
    isdn::Traced t(linedev, 0, "cc_SetUsrAttr");
    LD_CC_INFO_T *r = is_get_infop(linedev);
    if (!r)
        return t.fail(isdn::kSystem, "ldp == NULL");
    // The value is stored as given, and cc_GetUsrAttr hands it back unchanged.
    r->lc_usr_attr = attr;
    return t.ret(0);
}

int cc_GetUsrAttr(int linedev, unsigned int *attrp) {
    isdn::Traced t(linedev, 0, "cc_GetUsrAttr");
    LD_CC_INFO_T *r = is_get_infop(linedev);
    if (!r)
        return t.fail(isdn::kSystem, "ldp == NULL");
    if (!attrp)
        return t.fail(isdn::kNullPtr, "attrp == NULL");
    *attrp = r->lc_usr_attr;
    return t.ret(0);
}
}
