// The board registry: 80 entries mapping a board number to its interface
// id, network type and lists of board and D-channel devices, the device
// lists themselves, and the older per-board call-id allocator.
#include <cerrno>
#include <cstdlib>

#include "isdn.h"

extern "C" {
// A bd_id of -1 marks a free entry. Plain zeroed storage would read as entries of board 0, so
// is_init_dchaninfo must run before any lookup or insert.
DCHAN_INFO_T dchan_info[MAX_DCHANS];
}

namespace {

constexpr unsigned kMaxOldCallid = DCHAN_CALLID_BYTES * 8;  // 3040

// A bd of -1 matches the first free entry instead of failing, so a caller that may hold -1 has to
// rule it out first, as is_bdid2net does.
DCHAN_INFO_T *entry_of(int bd) {
    for (DCHAN_INFO_T &e : dchan_info)
        if (e.bd_id == bd)
            return &e;
    return nullptr;
}

// The entry of bd, or the first free one.
DCHAN_INFO_T *entry_or_free(int bd) {
    // One pass is enough because the remove functions below leave bd_id set: entries fill from the
    // front, so a registered board is met before the first free entry.
    for (DCHAN_INFO_T &e : dchan_info)
        if (e.bd_id == bd || e.bd_id == -1)
            return &e;
    return nullptr;
}

// The registered entry whose list (board or D channel) holds dev.
DCHAN_INFO_T *entry_holding(int dev, bool dchan) {
    for (DCHAN_INFO_T &e : dchan_info)
        if (e.bd_id != -1 && search_ddd_list(dchan ? &e.dchan_list : &e.bd_list, dev))
            return &e;
    return nullptr;
}

// insert_ddd gives -1 for a null head as well as for a failed allocation. The callers here pass a
// list inside an entry, so a failure can be reported as lack of memory.
int add(DDD_NODE *head, int dev) {
    if (insert_ddd(head, dev) != 0) {
        errno = ENOMEM;
        isdntk_set_lasterr(dev, isdn::kNoMem);
        return -1;
    }
    return 0;
}

bool bit(const unsigned char *m, unsigned i) { return m[i / 8] & (1u << (i % 8)); }

}  // namespace

extern "C" {

// The head is a sentinel inside its owner, not a member of the list: searches start at head->next,
// so its ddd of 0 is not taken for a device.
DDD_NODE *ddd_list_init(DDD_NODE *head) {
    if (head) {
        head->ddd = 0;
        head->next = nullptr;
        head->prev = nullptr;
    }
    return head;
}

int insert_ddd(DDD_NODE *head, int dev) {
    if (!head)
        return -1;
    DDD_NODE *n = nullptr;
    {
        isdn::Hold h;
        n = static_cast<DDD_NODE *>(std::malloc(sizeof(DDD_NODE)));
    }
    if (!n)
        return -1;
    n->ddd = dev;
    // The new node goes right behind the head, so is_bd2dchan and is_bd2ddd return the device
    // added last. Duplicates are not looked for here but in insert_bdnet_info and
    // insert_dchan_info.
    n->next = head->next;
    n->prev = head;
    if (head->next)
        head->next->prev = n;
    head->next = n;
    return 0;
}

DDD_NODE *search_ddd_list(DDD_NODE *head, int dev) {
    if (!head)
        return nullptr;
    for (DDD_NODE *n = head->next; n; n = n->next)
        if (n->ddd == dev)
            return n;
    return nullptr;
}

// The node must come from insert_ddd, since it is freed here; a list head lives inside its entry
// and must not be passed.
void delete_p(DDD_NODE *node) {
    if (!node)
        return;
    if (node->prev)
        node->prev->next = node->next;
    if (node->next)
        node->next->prev = node->prev;
    isdn::Hold h;
    std::free(node);
}

int delete_ddd(DDD_NODE *head, int dev) {
    DDD_NODE *n = search_ddd_list(head, dev);
    if (!n)
        return -1;
    delete_p(n);
    return 0;
}

int is_empty_list(DDD_NODE *head) {
    if (!head)
        return -1;
    return head->next ? 0 : 1;
}

void is_init_dchaninfo(void) {
    // The fill sets bd_id and net_type to -1, the values tested for a free entry and for no
    // network type yet. It also overwrites the list pointers, so both heads have to be set up
    // after it.
    std::memset(dchan_info, 0xFF, sizeof dchan_info);
    for (DCHAN_INFO_T &e : dchan_info) {
        ddd_list_init(&e.bd_list);
        ddd_list_init(&e.dchan_list);
    }
}

int insert_bdnet_info(int bd, int dev, int net, unsigned short ifc) {
    DCHAN_INFO_T *e = entry_or_free(bd);
    if (!e) {
        isdn::trace_error(dev, 0, "insert_bdnet_info", "i == MAX_DCHANS");
        return -1;
    }
    if (e->bd_id == -1) {
        e->net_type = net;
        e->bd_id = bd;
        e->ifc_id = ifc;
        return add(&e->bd_list, dev);
    }
    if (search_ddd_list(&e->bd_list, dev))
        return -1;
    // insert_dchan_info may have claimed the entry first, and it sets no network type, so the
    // first board device supplies net_type and ifc_id. Later devices must bring the same type;
    // their ifc is not compared.
    if (e->net_type == -1) {
        e->net_type = net;
        e->ifc_id = ifc;
    } else if (e->net_type != net) {
        return -1;
    }
    return add(&e->bd_list, dev);
}

int insert_dchan_info(int bd, int dev) {
    DCHAN_INFO_T *e = entry_or_free(bd);
    if (!e || search_ddd_list(&e->dchan_list, dev))
        return -1;
    // The first D channel of a board starts the call ids afresh: with last_callid 0 and a clear
    // bitmap the next id is 1. A further D channel joins the running allocation.
    if (is_empty_list(&e->dchan_list) == 1) {
        e->bd_id = bd;
        e->last_callid = 0;
        std::memset(e->callid_bits, 0, sizeof e->callid_bits);
    }
    return add(&e->dchan_list, dev);
}

int remove_dchan_info(int dev) {
    DCHAN_INFO_T *e = entry_holding(dev, true);
    if (!e)
        return -1;
    delete_ddd(&e->dchan_list, dev);
    if (is_empty_list(&e->dchan_list) == 1) {
        std::lock_guard<std::mutex> g(isdn::critical());
        e->last_callid = 0xFFFF;
    }
    return 0;
}

int remove_bd_info(int dev) {
    DCHAN_INFO_T *e = entry_holding(dev, false);
    if (!e)
        return -1;
    // The entry keeps bd_id and net_type even when this empties the list, so a later
    // insert_bdnet_info for the board must name the same network type.
    delete_ddd(&e->bd_list, dev);
    return 0;
}

int is_bd2dchan(int bd) {
    DCHAN_INFO_T *e = entry_of(bd);
    return e && e->dchan_list.next ? e->dchan_list.next->ddd : -1;
}

int is_bd2ddd(int bd) {
    DCHAN_INFO_T *e = entry_of(bd);
    if (e && e->bd_list.next)
        return e->bd_list.next->ddd;
    cc_seterror(isdn::kBadParm);
    return -1;
}

int is_bdid2net(int bd) {
    DCHAN_INFO_T *e = bd == -1 ? nullptr : entry_of(bd);
    return e ? e->net_type : -1;
}

unsigned short is_ddd2ifc(int linedev) {
    int bd = is_get_bd_id(linedev);
    if (bd == -1)
        return 0xFFFF;
    DCHAN_INFO_T *e = entry_of(bd);
    if (!e) {
        cc_seterror(isdn::kBadParm);
        return 0xFFFF;
    }
    return e->ifc_id;
}

int is_dchan2net(int dev) {
    DCHAN_INFO_T *e = entry_holding(dev, true);
    return e ? e->net_type : -1;
}

int is_bd2net(int dev) {
    DCHAN_INFO_T *e = entry_holding(dev, false);
    return e ? e->net_type : -1;
}

int is_DChannel(int dev) { return entry_holding(dev, true) ? 1 : 0; }

int is_check_DChan(int bd, int ts) {
    (void)bd;
    return ts == 24 ? 1 : 0;
}

unsigned short is_get_next_callid(int dev) {
    if (dev == -1)
        return IS_INVCALLID;
    DCHAN_INFO_T *e = entry_holding(dev, true);
    if (!e)
        return IS_INVCALLID;
    unsigned last = 0;
    {
        std::lock_guard<std::mutex> g(isdn::critical());
        last = e->last_callid;
    }
    // Ids 1..3040, wrapping after the last id the bitmap holds.
    if (last == 0 || last > kMaxOldCallid)
        last = kMaxOldCallid;
    // The search starts one past the last id and tries each of the 3040 once. A fresh entry has
    // last at 3040, so n becomes 1, bit 0 is set and 0x8001 is returned; the highest result is
    // 0x8BE0.
    unsigned n = last;
    for (unsigned probes = 0; probes < kMaxOldCallid; ++probes) {
        n = n == kMaxOldCallid ? 1 : n + 1;
        if (!bit(e->callid_bits, n - 1)) {
            e->callid_bits[(n - 1) / 8] = static_cast<unsigned char>(e->callid_bits[(n - 1) / 8] | 1u << ((n - 1) % 8));
            std::lock_guard<std::mutex> g(isdn::critical());
            e->last_callid = static_cast<unsigned short>(n);
            return static_cast<unsigned short>(0x8000 + n);
        }
    }
    isdntk_set_lasterr(dev, isdn::kBadCallid);
    return IS_INVCALLID;
}

int is_release_callid(int dev, unsigned short callid) {
    // is_get_next_callid hands out ids with the top bit set, so a smaller one has no bit to clear
    // and counts as released.
    if (callid < 0x8000)
        return 0;
    DCHAN_INFO_T *e = entry_holding(dev, true);
    if (!e)
        return -1;
    // Undoes both the 0x8000 offset and the step from id n to bit n - 1: 0x800A gives 9, which is
    // bit 1 of byte 1.
    unsigned i = static_cast<unsigned>(callid) - 0x8001u;
    // An id the bitmap does not hold names no allocation.
    if (callid == 0x8000 || i >= kMaxOldCallid)
        return 0;
    e->callid_bits[i / 8] = static_cast<unsigned char>(e->callid_bits[i / 8] & ~(1u << (i % 8)));
    return 0;
}
}
