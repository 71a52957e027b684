// The line-device table: 2048 records searched in index order, claimed by
// cc_Open and given back by cc_Close; each holds the line's board and time
// slot, its buffers of pending and received elements and its call list.
#include <cstdlib>

#include "isdn.h"

extern "C" {
// Keeps one record per open line and finds it by linear search on the device handle. A handle of
// -1 marks a free record, so is_ld_cc_info_init has to run before the first claim: static storage
// starts at zero, which does not count as free. Claiming allocates the element buffers and writes
// the handle last; releasing clears the handle first and then frees what the record owns. Board
// and time slot are parsed from the device name and read back through the getters. The call list
// stores record indexes, so a record must keep its place while its line is open.
LD_CC_INFO_T ld_cc_info[MAX_LINEDEVS];
}

namespace isdn {

// Takes the first digit run as the board and the second as the time slot: "tkiB1T23" gives 1 and
// 23, "tkiB1" gives 1 and -1. On failure both outputs keep their old values.
bool parse_name(const char *name, int *bd, int *ts) {
    if (!name)
        return false;
    // The scan is bounded at 82 characters, enough to tell that a name exceeds the limit of 80
    // without reading to its end.
    std::size_t n = strnlen(name, 82);
    if (n > 80)
        return false;
    std::size_t i = 0;
    // The position i is shared by both calls, so the second search starts where the first digit
    // run ended.
    auto run = [&](int *out) {
        while (i < n && (name[i] < '0' || name[i] > '9'))
            ++i;
        if (i == n)
            return false;
        int v = 0;
        int digits = 0;
        // Three digits make a number; further digits of the run are skipped.
        for (; i < n && name[i] >= '0' && name[i] <= '9'; ++i)
            if (digits++ < 3)
                v = v * 10 + (name[i] - '0');
        *out = v;
        return true;
    };
    int b = -1;
    int t = -1;
    if (!run(&b))
        return false;
    if (!run(&t))
        t = -1;
    *bd = b;
    *ts = t;
    return true;
}

// Gives the length up to the end of the first digit run: 6 for "briS12T3", and the whole length
// for a name without digits. The name must be non-null and terminated.
std::size_t board_prefix(const char *name) {
    std::size_t i = 0;
    while (name[i] && (name[i] < '0' || name[i] > '9'))
        ++i;
    while (name[i] >= '0' && name[i] <= '9')
        ++i;
    return i;
}

}  // namespace isdn

extern "C" {

// Overwrites the buffer and list pointers without freeing them, so it belongs before lines are
// opened.
int is_ld_cc_info_init(void) {
    std::lock_guard<std::mutex> g(isdn::critical());
    for (LD_CC_INFO_T &r : ld_cc_info) {
        r.lc_dev_handle = -1;
        r.lc_crn_list = nullptr;
        r.lc_timeslot = -1;
        r.lc_board_id = -1;
        r.lc_crn_rotator = 0;
        r.lc_ie = nullptr;
        r.lc_rie = nullptr;
        r.lc_multi_ie = 0;
        r.lc_max_rie = 1;
        r.lc_rie_next = 0;
        r.lc_rie_seq = 0;
        std::memset(r.lc_callid_map, 0, sizeof r.lc_callid_map);
        std::memset(r.lc_crn_map, 0, sizeof r.lc_crn_map);
    }
    return 0;
}

int is_exist_dev_handle(int dev) {
    // Without this test, -1 would match the first free record.
    if (dev == -1)
        return -1;
    for (int i = 0; i < MAX_LINEDEVS; ++i)
        if (ld_cc_info[i].lc_dev_handle == dev)
            return i;
    return -1;
}

LD_CC_INFO_T *is_get_infop(int dev) {
    int i = is_exist_dev_handle(dev);
    return i < 0 ? nullptr : &ld_cc_info[i];
}

int is_insert_dev_handle(int dev) {
    IsdnTlgInit();
    if (dev == -1) {
        isdn::trace_error(0, 0, "is_insert_dev_handle", "dev_handle == -1");
        return -1;
    }
    int i = 0;
    // The lowest free index is taken, so a released record is used again before higher ones.
    for (; i < MAX_LINEDEVS && ld_cc_info[i].lc_dev_handle != -1; ++i) {
    }
    if (i == MAX_LINEDEVS)
        return -1;
    LD_CC_INFO_T &r = ld_cc_info[i];
    {
        isdn::Hold h;
        {
            std::lock_guard<std::mutex> g(isdn::critical());
            r.lc_ie = static_cast<unsigned char *>(std::calloc(1, RIE_ENTRY_SZ));
        }
        if (!r.lc_ie)
            return -1;
        r.lc_rie = static_cast<unsigned char *>(std::calloc(r.lc_max_rie ? r.lc_max_rie : 1, RIE_ENTRY_SZ));
        // The first buffer is given back as well, so a failed claim leaves the record free and
        // holding no memory.
        if (!r.lc_rie) {
            std::free(r.lc_ie);
            r.lc_ie = nullptr;
            return -1;
        }
    }
    std::lock_guard<std::mutex> g(isdn::critical());
    r.lc_multi_ie = 0;
    r.lc_max_rie = 1;
    r.lc_rie_next = 0;
    r.lc_rie_seq = 0;
    kvrn::put_u32le(r.lc_rie, 0, 0);
    kvrn::put_u32le(r.lc_ie, 0, 0);
    // No message of an earlier line of this record is handed to the new one.
    std::memset(&r.lpNonCrnBlk, 0, sizeof r.lpNonCrnBlk);
    // Written once the buffers exist, because a handle other than -1 is what makes look-ups find
    // the record.
    r.lc_dev_handle = dev;
    return 0;
}

int is_remove_dev_handle(int dev) {
    LD_CC_INFO_T *r = is_get_infop(dev);
    if (!r)
        return -1;
    {
        std::lock_guard<std::mutex> g(isdn::critical());
        // Cleared before the buffers are freed, so that look-ups stop returning this record first.
        r->lc_dev_handle = -1;
        r->lc_multi_ie = 0;
        r->lc_max_rie = 1;
        r->lc_rie_next = 0;
        r->lc_rie_seq = 0;
    }
    isdn::Hold h;
    std::lock_guard<std::mutex> g(isdn::critical());
    std::free(r->lc_ie);
    std::free(r->lc_rie);
    r->lc_ie = nullptr;
    r->lc_rie = nullptr;
    // Frames nobody took go with the record.
    for (L2_NODE *n = r->lc_l2_oldest; n;) {
        // The successor is read before its node is freed.
        L2_NODE *next = n->next;
        std::free(n);
        n = next;
    }
    r->lc_l2_oldest = r->lc_l2_newest = nullptr;
    return 0;
}

// Returns the record's index, not a handle; is_get_ts2dev_map does that conversion.
int is_exist_timeslot(int ts) {
    for (int i = 0; i < MAX_LINEDEVS; ++i)
        if (ld_cc_info[i].lc_dev_handle != -1 && ld_cc_info[i].lc_timeslot == ts)
            return i;
    return -1;
}

int is_fill_ts_bd(int dev, char *name) {
    LD_CC_INFO_T *r = is_get_infop(dev);
    if (!r)
        return -1;
    // Parsing goes into locals, so a name that is refused leaves the record's board and slot as
    // they were.
    int bd = -1;
    int ts = -1;
    if (!isdn::parse_name(name, &bd, &ts)) {
        isdn::trace_error(dev, 0, "is_fill_ts_bd", "len > DV_NAMELEN - 1 or no number");
        return -1;
    }
    r->lc_board_id = bd;
    r->lc_timeslot = ts;
    return 0;
}

// Finds the record by its handle, so it has to run before is_remove_dev_handle.
int is_remove_ts_bd(int dev) {
    LD_CC_INFO_T *r = is_get_infop(dev);
    if (!r)
        return -1;
    r->lc_board_id = -1;
    r->lc_timeslot = -1;
    return 0;
}

int is_insert_tspair(int dev, int ts) {
    LD_CC_INFO_T *r = is_get_infop(dev);
    if (!r)
        return -1;
    r->lc_timeslot = ts;
    return 0;
}

int is_remove_tspair(int dev) { return is_insert_tspair(dev, -1); }

// The result -1 stands both for an unknown line and for an open line without a time slot.
int is_get_dev2ts_map(int dev) {
    LD_CC_INFO_T *r = is_get_infop(dev);
    return r ? r->lc_timeslot : -1;
}

int is_get_ts2dev_map(int ts) {
    int i = is_exist_timeslot(ts);
    return i < 0 ? -1 : ld_cc_info[i].lc_dev_handle;
}

int is_get_bd_id(int dev) {
    LD_CC_INFO_T *r = is_get_infop(dev);
    return r ? r->lc_board_id : -1;
}

int is_get_dchan(int dev) {
    LD_CC_INFO_T *r = is_get_infop(dev);
    return r ? is_bd2dchan(r->lc_board_id) : -1;
}

int is_get_bd_ddd(int dev) {
    LD_CC_INFO_T *r = is_get_infop(dev);
    return r ? is_bd2ddd(r->lc_board_id) : -1;
}

int is_get_nettype(int dev) {
    LD_CC_INFO_T *r = is_get_infop(dev);
    return r ? is_bdid2net(r->lc_board_id) : -1;
}
}
