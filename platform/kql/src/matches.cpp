// Atomic matches: registered before a command goes out, they catch its
// completion and error events at post time so that no handler and no plain
// wait sees them. Events a match caught but no wait took go back to the
// ordinary flow when the match is removed.
#include "runtime.h"

#include <algorithm>
#include <new>

using namespace kql;

namespace {

int add_match(Match *m) {
    Runtime &r = rt();
    std::lock_guard<std::mutex> lk(r.mu);
    if (m->list) {
        for (Match *o : r.matches)
            if (o->list == m->list) {
                delete m;
                set_err(E_EXISTS);
                return -1;
            }
    }
    m->id = r.next_match++;
    if (r.next_match <= 0)
        r.next_match = 1;
    try {
        r.matches.push_back(m);
    } catch (...) {
        delete m;
        set_err(E_NOMEM);
        return -1;
    }
    return m->id;
}

template <typename Pred> int del_match(Pred pred) {
    Runtime &r = rt();
    std::lock_guard<std::mutex> lk(r.mu);
    auto it = std::find_if(r.matches.begin(), r.matches.end(), pred);
    if (it == r.matches.end()) {
        set_err(E_NOTFOUND);
        return -1;
    }
    Match *m = *it;
    r.matches.erase(it);
    if (m->list) {
        int n = 0;
        for (KQ_MATCH *e = *m->list; e && n < kMaxListEntries; e = e->mt_next, ++n)
            e->mt_list = nullptr;
    }
    bool released = !m->caught.empty();
    while (Event *e = m->caught.head) {
        m->caught.unlink(e);
        e->owner = nullptr;
        r.unmatched.insert_by_seq(e);
    }
    delete m;
    if (released)
        signal_all(r);
    return 0;
}

}  // namespace

extern "C" int _kq_addatomicmatchpair(int dev, long evt, long errevt) {
    Match *m = new (std::nothrow) Match;
    if (!m) {
        set_err(E_NOMEM);
        return -1;
    }
    m->dev = dev;
    m->evt = evt;
    m->errevt = errevt;
    return add_match(m);
}

extern "C" int _kq_delatomicmatchpair(int id) {
    return del_match([id](const Match *m) { return !m->list && m->id == id; });
}

extern "C" int _kq_addatomicmatch(KQ_MATCH **list) {
    if (!list || !*list) {
        set_err(E_BADARG);
        return -1;
    }
    Match *m = new (std::nothrow) Match;
    if (!m) {
        set_err(E_NOMEM);
        return -1;
    }
    m->list = list;
    int n = 0;
    for (KQ_MATCH *e = *list; e && n < kMaxListEntries; e = e->mt_next, ++n)
        e->mt_list = list;
    return add_match(m) < 0 ? -1 : 0;
}

extern "C" int _kq_delatomicmatch(KQ_MATCH **list) {
    if (!list) {
        set_err(E_BADARG);
        return -1;
    }
    return del_match([list](const Match *m) { return m->list == list; });
}
