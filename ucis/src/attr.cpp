// The per-line-device records of the adapter, kept in a registry under a
// lock (events arrive on the ISDN call control's threads) and found through
// the handle stored as the line device's ISDN user attribute.
#include <map>
#include <mutex>

#include "adapter.h"

namespace ucis {
namespace {

std::mutex g_lock;
std::map<unsigned, UcisAttr *> g_records;
unsigned g_next = 1;

}  // namespace

UcisAttr *attr_new(int device, int board) {
    auto *a = new UcisAttr;
    a->device = device;
    a->board = board;
    return a;
}

int attr_store(int linedev, UcisAttr *a) {
    unsigned h;
    {
        std::lock_guard<std::mutex> g(g_lock);
        h = g_next++;
        if (g_next == 0)
            g_next = 1;
        g_records[h] = a;
    }
    if (cc_SetUsrAttr(linedev, h) != 0) {
        std::lock_guard<std::mutex> g(g_lock);
        g_records.erase(h);
        return -1;
    }
    return 0;
}

UcisAttr *attr_of(int linedev) {
    unsigned h = 0;
    if (cc_GetUsrAttr(linedev, &h) != 0 || h == 0)
        return nullptr;
    std::lock_guard<std::mutex> g(g_lock);
    auto it = g_records.find(h);
    return it == g_records.end() ? nullptr : it->second;
}

void attr_free(int linedev) {
    unsigned h = 0;
    if (cc_GetUsrAttr(linedev, &h) != 0 || h == 0)
        return;
    UcisAttr *a = nullptr;
    {
        std::lock_guard<std::mutex> g(g_lock);
        auto it = g_records.find(h);
        if (it == g_records.end())
            return;
        a = it->second;
        g_records.erase(it);
    }
    cc_SetUsrAttr(linedev, 0);
    delete a;
}

void attr_release(UcisAttr *a) { delete a; }

}  // namespace ucis
