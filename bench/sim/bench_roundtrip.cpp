// Round trip of a synchronous command through the whole stack, against a raw
// SOCK_SEQPACKET ping-pong between two processes measured in the same run.
//
// Two stacks, each measured in rounds interleaved with the ping-pong:
//   kql          the waiter registers an atomic match pair, puts a 0x2005
//                (open count) command with putmsg; kvsim (a child process)
//                answers; the runtime thread of libkql calls our retriever,
//                which reads the answer with getmsg and posts it with
//                _kq_putevt; the waiter wakes in _kq_oredscanevt. The stream
//                is not borrowed: this is the runtime thread's path.
//   vc_getlstat  the voice library's line status on a kvsim channel: its
//                synchronous command path, where the waiting caller borrows
//                the stream and reads its own answer.
// Each stack is measured against the ping-pong in alternating blocks of
// 200 operations (kvbench::interleave); every round prints the medians of
// the block means and the median of the blocks' ratios, the end the median
// ratio of each stack over the rounds and the counts per operation
// (kvbench::print_counts).
// KVBENCH_PROBE=kql:N or lstat:N runs N operations of that stack alone and
// prints "probe ops N" (for scripts/bench.sh, which counts the system calls
// of two such runs under strace).
//
//   bench_roundtrip [ITERATIONS [ROUNDS]]     defaults 20000 and 3
#include "../../tests/platform/sim/client.h"
#include "counters.h"
#include "kql.h"
#include "kvsim_process.h"
#include "interleave.h"
#include "pingpong.h"
#include "vcxx.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sys/socket.h>
#include <sys/wait.h>
#include <vector>

namespace {

using kvbench::raw_pingpong;

int g_dev = -1;

EV_EBLK *retriever(int streamid) {
    static char cb[252], db[4096];
    strbuf c{sizeof(cb), 0, cb}, d{sizeof(db), 0, db};
    int flags = 0;
    int fd = _kq_getstreamfd(streamid);
    if (fd < 0 || getmsg(fd, &c, &d, &flags) < 0 || c.len < 124)
        return nullptr;
    kvsim::Bytes ctl(cb, cb + c.len);
    long ident = kvsim::get_u16le(ctl, kvsim::kOffIdent);
    long err = kvsim::get_u16le(ctl, kvsim::kOffErrcode);
    _kq_putevt(g_dev, err ? 238 : ident, d.len > 0 ? d.len : 0, d.len > 0 ? db : nullptr, err);
    return nullptr;
}

// The bare kql stack on a stream of its own.
struct KqlStack {
    int fd = -1, sid = -1;
    kvsim::Bytes cmd;
    bool open() {
        fd = simclient::open_stream();
        if (fd < 0)
            return false;
        auto b = simclient::bind(fd, "vcxxB1C2");
        if (b.ioctl_result != 0 || b.errcode != 0)
            return false;
        g_dev = _kq_regdev(static_cast<int>(b.handle));
        sid = _kq_streamreg(fd, fd, retriever);
        cmd = simclient::driver_command(b.handle, kvsim::kIdOpenCount);
        return g_dev > 0 && sid > 0;
    }
    bool once() {
        char data[4] = {};
        strbuf c{0, static_cast<int>(cmd.size()), reinterpret_cast<char *>(cmd.data())};
        strbuf d{0, 4, data};
        int mid = _kq_addatomicmatchpair(g_dev, kvsim::kIdOpenCount, 238);
        if (putmsg(fd, &c, &d, 0) != 0)
            return false;
        long pairs[] = {2, g_dev, kvsim::kIdOpenCount, g_dev, 238};
        long left = _kq_oredscanevt(pairs, 10000);
        bool good = left >= 0 && kq_getevttype() == kvsim::kIdOpenCount;
        _kq_remevt();
        _kq_delatomicmatchpair(mid);
        return good;
    }
    ~KqlStack() {
        if (sid > 0)
            _kq_streamdereg(sid);
        if (g_dev > 0)
            _kq_deregdev(g_dev);
        if (fd >= 0)
            kv_close(fd);
    }
};

// Operations in one block of the interleaved measurement.
constexpr int kBlock = 200;

int g_chan = -1;
bool lstat_once() {
    unsigned int st = 0;
    return vc_getlstat(g_chan, &st) == 0;
}

}  // namespace

int main(int argc, char **argv) {
    int iterations = argc > 1 ? std::atoi(argv[1]) : 20000;
    if (iterations <= 0)
        iterations = 20000;
    int rounds = argc > 2 ? std::atoi(argv[2]) : 3;
    if (rounds <= 0)
        rounds = 3;
    KvsimProcess sim(KVSIM_PATH, "device vcxxB1 1 vcbd infosize=968 channels=2\n"
                                 "device vcxxB1C1 2 vcch infosize=968 board=vcxxB1 channel=1\n"
                                 "device vcxxB1C2 3 vcch infosize=968 board=vcxxB1 channel=2\n");
    if (!sim.ok()) {
        std::fprintf(stderr, "kvsim did not start\n");
        return 1;
    }
    KqlStack kql;
    g_chan = vc_open("vcxxB1C1", 0);
    if (!kql.open() || g_chan <= 0) {
        std::fprintf(stderr, "the kql stream or the voice channel did not open\n");
        return 1;
    }
    if (const char *probe = std::getenv("KVBENCH_PROBE")) {
        bool use_kql = std::strncmp(probe, "kql:", 4) == 0;
        const char *n = std::strchr(probe, ':');
        long ops = n ? std::atol(n + 1) : 0;
        for (long i = 0; i < ops; ++i)
            if (!(use_kql ? kql.once() : lstat_once()))
                return 1;
        std::printf("probe ops %ld\n", ops);
        vc_close(g_chan);
        return 0;
    }
    // Counts of the anchor alone; the stacks' counts come from their blocks.
    raw_pingpong(iterations / 10 > 0 ? iterations / 10 : 1, "ping-pong");
    kvbench::PingPong pp;
    if (!pp.ok()) {
        std::fprintf(stderr, "no socket pair for the ping-pong\n");
        return 1;
    }
    auto ping = [&] { return pp.once(); };
    auto kql_once = [&] { return kql.once(); };
    int pairs = std::max(1, iterations / kBlock);
    std::vector<double> r_kql, r_lstat;
    std::printf("iterations %d (%d pairs of blocks of %d), rounds %d\n", iterations, pairs, kBlock, rounds);
    for (int round = 0; round < rounds; ++round) {
        bool last = round + 1 == rounds;
        kvbench::Interleaved a =
            kvbench::interleave(pairs, kBlock, 1.0, ping, kql_once, sim.pid(), last ? "kql round trip" : nullptr);
        kvbench::Interleaved b =
            kvbench::interleave(pairs, kBlock, 1.0, ping, lstat_once, sim.pid(), last ? "vc_getlstat" : nullptr);
        if (!a.ok || !b.ok) {
            std::fprintf(stderr, "a round trip failed\n");
            return 1;
        }
        r_kql.push_back(a.ratio);
        r_lstat.push_back(b.ratio);
        std::printf("round %d: ping-pong %.2f us, kql %.2f us (%.2fx); ping-pong %.2f us, vc_getlstat %.2f us "
                    "(%.2fx) (medians of block means)\n",
                    round + 1, a.anchor_us, a.op_us, a.ratio, b.anchor_us, b.op_us, b.ratio);
    }
    std::printf("ratio kql_roundtrip %.2f (median of %d rounds)\n", kvbench::median_of(r_kql), rounds);
    std::printf("ratio vc_getlstat %.2f (median of %d rounds; goal 1.3 or less)\n", kvbench::median_of(r_lstat),
                rounds);
    vc_close(g_chan);
    return 0;
}
