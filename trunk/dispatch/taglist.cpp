// The tag list: 2049 entries, entry 0 the head of the used list in order of
// insertion, freed entries reused last-freed first, one lock for every walk.
#include <mutex>

#include "taglist.h"

namespace tki {

namespace {

struct Entry {
    int ddd;
    int tag;
    // An index into tki_span; -1 ends a list.
    int next;
};

Entry tki_span[TK_MAXDEVS + 1];
int avail = 1;
int tail = 0;
std::mutex g_lock;

void first_use() {
    // Until this runs, the head's next is 0, which no linked entry ever holds; that is how the
    // other functions recognise an unused list. An emptied list has -1 instead.
    tki_span[0].next = -1;
    for (int i = 1; i < TK_MAXDEVS; ++i)
        tki_span[i].next = i + 1;
    tki_span[TK_MAXDEVS].next = -1;
}

int find_tag(int ddd) {
    if (tki_span[0].next == 0)
        return 0;
    for (int i = tki_span[0].next; i != -1; i = tki_span[i].next)
        if (tki_span[i].ddd == ddd)
            return tki_span[i].tag;
    // 0 means no tag; funcs then falls back to spanfunc.
    return 0;
}

}  // namespace

bool tag_insert(int ddd, int tag) {
    std::lock_guard<std::mutex> g(g_lock);
    if (tki_span[0].next == 0)
        first_use();
    if (avail == -1)
        return false;
    int e = avail;
    tki_span[tail].next = e;
    // Must be read before the entry is overwritten below. On the first insert e is 1, so the head
    // points to 1, avail becomes 2 and tail 1.
    avail = tki_span[e].next;
    tki_span[e] = {ddd, tag, -1};
    tail = e;
    return true;
}

void tag_delete(int ddd) {
    std::lock_guard<std::mutex> g(g_lock);
    if (tki_span[0].next == 0 || tki_span[0].next == -1)
        return;
    for (int prev = 0, i = tki_span[0].next; i != -1; prev = i, i = tki_span[i].next) {
        if (tki_span[i].ddd != ddd)
            continue;
        tki_span[prev].next = tki_span[i].next;
        tki_span[i].next = avail;
        avail = i;
        // Removing the last entry moves the tail back; if it was the only one, prev is 0 and the
        // tail is the head again.
        if (tail == i)
            tail = prev;
        return;
    }
}

const TK_FUNCTBL &funcs(int devh) {
    int tag;
    {
        // The lock covers just the lookup, so a slow device call does not hold up the others.
        std::lock_guard<std::mutex> g(g_lock);
        tag = find_tag(devh);
    }
    if (tag == TK_QN5)
        return qn5func;
    if (tag == TK_TKI)
        return tkifunc;
    return spanfunc;
}

}  // namespace tki

extern "C" int get_tag(int ddd) {
    std::lock_guard<std::mutex> g(tki::g_lock);
    return tki::find_tag(ddd);
}
