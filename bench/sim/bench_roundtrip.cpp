// Round trip of a synchronous command through the whole stack, against a raw
// SOCK_SEQPACKET ping-pong between two processes measured in the same run.
//
// Stack: the waiter registers an atomic match pair, puts a 0x2005 (open
// count) command with putmsg; kvsim (a child process) answers; the runtime
// thread of libkql calls our retriever, which reads the answer with getmsg
// and posts it with _kq_putevt; the waiter wakes in _kq_oredscanevt.
//
//   bench_roundtrip [ITERATIONS]     prints both means, the ratio and the target
#include "../../tests/platform/sim/client.h"
#include "kvsim_process.h"
#include "kql.h"
#include "pingpong.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <sys/socket.h>
#include <sys/wait.h>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
using kvbench::raw_pingpong;
using kvbench::Stats;
using kvbench::stats_of;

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

Stats stack_roundtrip(int iterations, bool *ok) {
    *ok = false;
    KvsimProcess sim(KVSIM_PATH, "device vcxxB1C1 2 vcch infosize=968\n");
    if (!sim.ok()) {
        std::fprintf(stderr, "kvsim did not start\n");
        return {};
    }
    int fd = simclient::open_stream();
    if (fd < 0)
        return {};
    auto b = simclient::bind(fd, "vcxxB1C1");
    if (b.ioctl_result != 0 || b.errcode != 0) {
        kv_close(fd);
        return {};
    }
    g_dev = _kq_regdev(static_cast<int>(b.handle));
    int sid = _kq_streamreg(fd, fd, retriever);
    if (g_dev < 0 || sid < 0) {
        kv_close(fd);
        return {};
    }
    kvsim::Bytes cmd = simclient::driver_command(b.handle, kvsim::kIdOpenCount);
    char data[4] = {};
    strbuf c{0, static_cast<int>(cmd.size()), reinterpret_cast<char *>(cmd.data())};
    strbuf d{0, 4, data};
    std::vector<double> us;
    us.reserve(static_cast<size_t>(iterations));
    bool good = true;
    for (int i = -iterations / 10; i < iterations && good; ++i) {
        auto t0 = Clock::now();
        int mid = _kq_addatomicmatchpair(g_dev, kvsim::kIdOpenCount, 238);
        if (putmsg(fd, &c, &d, 0) != 0) {
            good = false;
            break;
        }
        long pairs[] = {2, g_dev, kvsim::kIdOpenCount, g_dev, 238};
        long left = _kq_oredscanevt(pairs, 10000);
        good = left >= 0 && kq_getevttype() == kvsim::kIdOpenCount;
        _kq_remevt();
        _kq_delatomicmatchpair(mid);
        auto t1 = Clock::now();
        if (i >= 0)
            us.push_back(std::chrono::duration<double, std::micro>(t1 - t0).count());
    }
    _kq_streamdereg(sid);
    _kq_deregdev(g_dev);
    kv_close(fd);
    *ok = good;
    return stats_of(us);
}

}  // namespace

int main(int argc, char **argv) {
    int iterations = argc > 1 ? std::atoi(argv[1]) : 20000;
    if (iterations <= 0)
        iterations = 20000;
    Stats raw = raw_pingpong(iterations);
    bool ok = false;
    Stats full = stack_roundtrip(iterations, &ok);
    if (!ok) {
        std::fprintf(stderr, "the stack round trip failed\n");
        return 1;
    }
    std::printf("iterations                  %d\n", iterations);
    std::printf("raw seqpacket ping-pong     mean %7.2f us  p50 %7.2f us  p99 %7.2f us\n", raw.mean_us, raw.p50_us,
                raw.p99_us);
    std::printf("putmsg/kvsim/kql round trip mean %7.2f us  p50 %7.2f us  p99 %7.2f us\n", full.mean_us, full.p50_us,
                full.p99_us);
    double ratio = raw.mean_us > 0 ? full.mean_us / raw.mean_us : 0;
    std::printf("ratio (mean)                %.2fx (target 2x: %s)\n", ratio, ratio <= 2.0 ? "met" : "not met");
    return 0;
}
