// The long operations running on the library's devices (play, record, tone,
// digits, dial, hook, wink, R2), each with the events that end it, so that a
// driver that hangs up its stream does not leave them waiting for ever: every
// one is ended then with its error event, error code EVC_SYSTEM (what a
// failed send gives), a record's WAVE sizes patched to what it received.
//
// An operation is marked before its command goes out and unmarked as the
// first of its ending events is posted (before the post, so an operation the
// application starts on seeing that event keeps its own mark), or by its
// failure exit.
#include <atomic>
#include <mutex>
#include <poll.h>
#include <unordered_map>
#include <vector>

#include "vc_core.h"

namespace vcx {
namespace {

struct Running {
    long errevt;
    long done[3];
};

std::mutex g_mu;
std::unordered_map<int, Running> &g_ops = *new std::unordered_map<int, Running>;
std::atomic<int> g_count{0};  // marks held: posts look no further while 0

bool ends(const Running &r, long evt) {
    return evt == r.errevt || evt == r.done[0] || evt == r.done[1] || evt == r.done[2];
}

// A record's file keeps what was received: its WAVE sizes are patched.
void close_record(VC_DEVSTRUCT *devp, VC_EXTATTR *a) {
    set_rcv_state(devp, VC_RCV_IDLE);
    if (!a || !a->lpRecordXpb)
        return;
    VC_XPB *xpb = static_cast<VC_XPB *>(a->lpRecordXpb);
    if (xpb->wFileFormat == FILE_FORMAT_WAVE && _WriteWaveChunkSizes(a, &devp->dv_iott, xpb) != 0)
        tr_error(0, "WAVE sizes of a record ended by the driver's hang-up not written");
    a->lpRecordXpb = nullptr;
}

}  // namespace

void op_begin(int ddd, long errevt, long done1, long done2, long done3) {
    std::lock_guard<std::mutex> lk(g_mu);
    try {
        auto [it, added] = g_ops.insert_or_assign(ddd, Running{errevt, {done1, done2, done3}});
        (void)it;
        if (added)
            g_count.fetch_add(1);
    } catch (...) {
        // Without room the operation merely is not ended by a hang-up.
    }
}

void op_end(int ddd) {
    if (g_count.load() == 0)
        return;
    std::lock_guard<std::mutex> lk(g_mu);
    if (g_ops.erase(ddd))
        g_count.fetch_sub(1);
}

void op_seen(int ddd, long evt) {
    if (g_count.load() == 0)
        return;
    // A record on an echo canceller ends with its event on the paired channel.
    int owner = ddd;
    if (evt == VCEV_RECPAIR)
        if (void *p = _kq_claim(ddd, VC_KEY_ECPAIR))
            owner = static_cast<int>(reinterpret_cast<std::intptr_t>(p));
    std::lock_guard<std::mutex> lk(g_mu);
    auto it = g_ops.find(owner);
    if (it != g_ops.end() && ends(it->second, evt)) {
        g_ops.erase(it);
        g_count.fetch_sub(1);
    }
}

bool stream_hung_up() {
    pollfd p{stream_fd(), POLLIN, 0};
    return p.fd >= 0 && poll(&p, 1, 0) == 1 && (p.revents & (POLLHUP | POLLNVAL));
}

void end_running_ops() {
    std::vector<std::pair<int, long>> ended;
    {
        std::lock_guard<std::mutex> lk(g_mu);
        for (auto &[ddd, r] : g_ops)
            ended.emplace_back(ddd, r.errevt);
        g_ops.clear();
        g_count.store(0);
    }
    for (auto &[ddd, errevt] : ended) {
        tr_error(ddd, "the driver hung up: the running operation ends with event %ld", errevt);
        if (VC_DEVSTRUCT *devp = devrec_of(ddd, nullptr)) {
            VC_EXTATTR *a = attr_of(devp);
            if (devp->dv_flags & (VC_RECEIVING | VC_RCV_LAST))
                close_record(devp, a);
            if (devp->dv_flags & (VC_SENDING | VC_SEND_LAST))
                set_send_state(devp, VC_SEND_IDLE);
            if (a)
                a->termtype = TM_ERROR;
        }
        post(ddd, errevt, 0, nullptr, EVC_SYSTEM);
    }
}

}  // namespace vcx
