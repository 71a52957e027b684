// The device layer: a registered structure gets a runtime descriptor as its
// handle and its node a stream of the runtime, whose retriever calls the
// structure's fetcher. The fetcher queues the event itself, so the block it
// returns is freed here rather than queued a second time.
#include <cstdio>
#include <cstdlib>
#include <map>
#include <mutex>

#include "kdv.h"
#include "kql.h"

namespace {

struct Entry {
    DV_DEVSTRUCT *devp;
    int stream;
};

// Kept for the life of the process (never destroyed at exit): the runtime
// thread may still call a fetcher while the process ends.
std::mutex &g_lock = *new std::mutex;
std::map<int, Entry> &g_by_handle = *new std::map<int, Entry>;
std::map<int, DV_DEVSTRUCT *> &g_by_stream = *new std::map<int, DV_DEVSTRUCT *>;

EV_EBLK *fetch(int stream) {
    DV_DEVSTRUCT *devp = nullptr;
    {
        std::lock_guard<std::mutex> g(g_lock);
        auto it = g_by_stream.find(stream);
        if (it != g_by_stream.end())
            devp = it->second;
    }
    if (!devp || !devp->dv_getevt)
        return nullptr;
    EV_EBLK *b = devp->dv_getevt(devp);
    if (b) {
        if (b->ev_len > sizeof b->ev_data)
            std::free(b->ev_datap);
        std::free(b);
    }
    return nullptr;
}

}  // namespace

extern "C" {

int _vc_register(DV_DEVSTRUCT *devp) {
    if (!devp || devp->dv_fd < 0)
        return -1;
    int dev = _kq_regdev(devp->dv_fd);
    if (dev < 0)
        return -1;
    devp->dv_handle = dev;
    std::unique_lock<std::mutex> g(g_lock);
    g_by_handle[dev] = {devp, -1};
    g.unlock();
    int stream = _kq_streamreg(devp->dv_fd, devp->dv_fd, fetch);
    g.lock();
    if (stream < 0) {
        g_by_handle.erase(dev);
        g.unlock();
        _kq_deregdev(dev);
        return -1;
    }
    g_by_handle[dev].stream = stream;
    g_by_stream[stream] = devp;
    return dev;
}

// A device the runtime refuses to let go stays registered here, its node
// still watched.
int _vc_deregister(int handle) {
    int stream;
    {
        std::lock_guard<std::mutex> g(g_lock);
        auto it = g_by_handle.find(handle);
        if (it == g_by_handle.end())
            return -1;
        stream = it->second.stream;
    }
    if (_kq_deregdev(handle) != 0)
        return -1;
    _kq_streamdereg(stream);
    std::lock_guard<std::mutex> g(g_lock);
    g_by_handle.erase(handle);
    g_by_stream.erase(stream);
    return 0;
}

DV_DEVSTRUCT *_vc_leftluggage(int handle) {
    std::lock_guard<std::mutex> g(g_lock);
    auto it = g_by_handle.find(handle);
    return it == g_by_handle.end() ? nullptr : it->second.devp;
}

void _dv_Abort(const char *text) { std::fprintf(stderr, "%s\n", text ? text : ""); }

}  // extern "C"
