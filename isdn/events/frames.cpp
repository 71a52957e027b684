// The queue of received layer-2 frames of a line: the decoders append, and
// cc_GetFrame hands them out oldest first, each once. A frame longer than an
// L2_BLK holds is not queued (the decoder reports no buffer).
#include <cstdlib>

#include "isdn.h"

namespace isdn {

// A true result means the queue owns a malloc'ed copy, which stays there until cc_GetFrame unlinks
// and frees it; the caller keeps its own buffers.
bool cp_2_l3(int linedev, const In &m) {
    int idx = is_exist_dev_handle(linedev);
    if (idx < 0)
        return false;
    if (m.len > MAX_L2_FRAME) {
        trace_error(linedev, 0, "is_cp_2_l3", "frame of %d bytes exceeds %d", m.len, MAX_L2_FRAME);
        return false;
    }
    // Taken before the mutex, as in cc_GetFrame, and kept to the end so that it spans both the
    // allocation and the list change.
    Hold h;
    auto *n = static_cast<L2_NODE *>(std::malloc(offsetof(L2_NODE, data) + static_cast<std::size_t>(m.len) + 1));
    if (!n)
        return false;
    std::lock_guard<std::mutex> g(critical());
    n->next = nullptr;
    n->sapi = m.hdr[kHdrCallid];
    n->ces = m.hdr[kHdrCallid + 1];
    n->length = static_cast<unsigned short>(m.len);
    std::memcpy(n->data, m.data, static_cast<std::size_t>(m.len));
    LD_CC_INFO_T &r = ld_cc_info[idx];
    // Both ends are null when the queue is empty, so a null newest means this node also becomes
    // the oldest.
    if (r.lc_l2_newest)
        r.lc_l2_newest->next = n;
    else
        r.lc_l2_oldest = n;
    r.lc_l2_newest = n;
    return true;
}

}  // namespace isdn

extern "C" {

int is_cp_2_l3(int linedev, unsigned char *hdr, unsigned char *data) {
    if (!hdr || !data)
        return -1;
    // The header's length is cut to NTK_BUFSZ, so data must be readable that far; cp_2_l3 then
    // applies its own frame limit.
    int len = kvrn::get_u16le(hdr, isdn::kHdrLen);
    return isdn::cp_2_l3(linedev, isdn::In{hdr, data, len > NTK_BUFSZ ? NTK_BUFSZ : len}) ? 0 : -1;
}

int cc_GetFrame(int linedev, L2_BLK *l2p) {
    isdn::Traced t(linedev, 0, "cc_GetFrame");
    int idx = is_exist_dev_handle(linedev);
    if (idx < 0)
        return t.fail(12, "ldptr == NULL");
    if (!l2p)
        return t.fail(isdn::kNullPtr, "l2p == NULL");
    LD_CC_INFO_T &r = ld_cc_info[idx];
    L2_NODE *n = nullptr;
    {
        isdn::Hold h;
        std::lock_guard<std::mutex> g(isdn::critical());
        n = r.lc_l2_oldest;
        if (n) {
            r.lc_l2_oldest = n->next;
            // Taking the last node must clear the newest end too, or the next append would write
            // through a freed node.
            if (r.lc_l2_newest == n)
                r.lc_l2_newest = nullptr;
        }
    }
    if (!n)
        return t.fail(isdn::kNoInfo, "ldptr->tail == NULL");
    // Once unlinked, the node belongs to this call alone, so it is copied without the lock.
    l2p->sapi = n->sapi;
    l2p->ces = n->ces;
    l2p->length = n->length;
    std::memcpy(l2p->data, n->data, n->length);
    {
        isdn::Hold h;
        std::free(n);
    }
    return t.ret(0);
}
}
