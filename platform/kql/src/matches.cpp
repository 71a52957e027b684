// Atomic matches: registered before a command goes out, they catch its
// completion and error events at post time so that no handler and no plain
// wait sees them. Events a match caught but no wait took go back to the
// ordinary flow when the match is removed.
#include "runtime.h"

#include <algorithm>
#include <new>

using namespace kql;

namespace {

int add_match_locked(Runtime &r, Match *m) {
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

// Registers m; an application thread also borrows the stream of the
// match's device, before its command goes out.
int add_match(Match *m) {
    Runtime &r = rt();
    int id, sid = 0;
    {
        std::lock_guard<std::mutex> lk(r.mu);
        id = add_match_locked(r, m);
        if (id > 0 && !ts().is_runtime && !ts().lent) {
            long pair[3] = {1, m->dev, m->evt};
            Scanner probe;
            probe.kind = m->list ? ScanKind::List : ScanKind::Pairs;
            probe.list = m->list;
            probe.pairs = pair;
            probe.npairs = 1;
            sid = stream_for_locked(r, probe);
        }
    }
    lend_for_match(id, sid);
    return id;
}

template <typename Pred> int del_match_locked(Runtime &r, Pred pred, int *deleted) {
    auto it = std::find_if(r.matches.begin(), r.matches.end(), pred);
    if (it == r.matches.end()) {
        set_err(E_NOTFOUND);
        return -1;
    }
    Match *m = *it;
    *deleted = m->id;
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

// Deletes the match pred finds; gives back the stream its registration
// borrowed on this thread.
template <typename Pred> int del_match(Pred pred) {
    Runtime &r = rt();
    int id = 0, rc;
    {
        std::lock_guard<std::mutex> lk(r.mu);
        rc = del_match_locked(r, pred, &id);
    }
    return_for_match(id);
    return rc;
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
