// ISDN calls through the call-control library against kvsim, beside the raw
// SOCK_SEQPACKET ping-pong of bench/sim/pingpong.h measured in the same run.
//
// A cycle on one looped line pair (tkiB1T1 calls tkiB2T1 of the sample
// catalogue): the called side waits (asynchronous), the caller sets up
// (asynchronous), the called side is offered the call, alerts and answers
// (synchronous), the caller is connected and drops, the called side is
// disconnected and drops, both release. The benchmark counts the driver
// messages the cycle really moves: every putmsg and every getmsg of the
// process (interposed below); a ping-pong moves two (one each way), so the
// cycle is compared with half as many ping-pongs as messages, in
// alternating blocks of 5 cycles and their ping-pongs (kvbench::interleave),
// the ratio being the median of the blocks'. It also
// counts the library calls and the unsolicited events taken. kvsim runs
// without its journal (the sample catalogue turns it on); a forked child
// runs the cycle with the journal on first, and its cost is printed apart.
// Then 23 line pairs cycle at once, step by step, and the calls per second
// are printed beside it, with the counts per cycle (kvbench::Snapshot).
//
// KVBENCH_PROBE=N runs N one-pair cycles alone (no journal, no ping-pong)
// and prints "probe ops N" (for scripts/bench.sh).
//
//   bench_isdn [CYCLES]
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <initializer_list>
#include <string>
#include <vector>

#include "../sim/counters.h"
#include "../sim/interleave.h"
#include "../sim/pingpong.h"
#include "cclib.h"
#include "kql.h"
#include "kvos.h"
#include "kvsim_process.h"

#include <atomic>
#include <dlfcn.h>
#include <sys/wait.h>

// Every driver message of the process passes these: the node layer's
// putmsg and getmsg, counted. The libraries' versioned references bind to
// the executable's definitions, which call the node layer's by version.
std::atomic<long> g_puts{0}, g_gets{0};

extern "C" int putmsg(int fd, const struct strbuf *ctl, const struct strbuf *data, int flags) {
    using Fn = int (*)(int, const struct strbuf *, const struct strbuf *, int);
    static Fn real = reinterpret_cast<Fn>(dlvsym(RTLD_NEXT, "putmsg", "KVOS_1"));
    g_puts.fetch_add(1, std::memory_order_relaxed);
    return real(fd, ctl, data, flags);
}

extern "C" int getmsg(int fd, struct strbuf *ctl, struct strbuf *data, int *flagsp) {
    using Fn = int (*)(int, struct strbuf *, struct strbuf *, int *);
    static Fn real = reinterpret_cast<Fn>(dlvsym(RTLD_NEXT, "getmsg", "KVOS_1"));
    g_gets.fetch_add(1, std::memory_order_relaxed);
    return real(fd, ctl, data, flagsp);
}

namespace {

using Clock = std::chrono::steady_clock;
constexpr unsigned kAsync = 0x8000;
constexpr int kPairs = 23;
constexpr int kBlock = 5;  // cycles in one block of the interleaved ratio

struct Pair {
    int a = -1, b = -1;
    CRN out = 0, in = 0;
};

// Exchanges of the last run: commands sent (each answered) and unsolicited
// messages taken.
struct Count {
    long commands = 0, unsolicited = 0;
    long total() const { return commands + unsolicited; }
};
Count g_count;

bool sent(int r) {
    ++g_count.commands;
    return r == 0;
}

// Takes events until one of each of types has come for each device in devs
// (other events, such as the proceeding that answers an asynchronous set-up,
// are passed over); every awaited one is an unsolicited message.
bool await(const std::vector<int> &devs, std::initializer_list<long> types) {
    size_t left = devs.size() * types.size();
    while (left > 0) {
        if (kq_waitevt(10000) == -1)
            return false;
        long t = kq_getevttype();
        int dev = kq_getevtdev();
        _kq_remevt();
        if (t == CCEV_TASKFAIL)
            return false;
        if (std::find(types.begin(), types.end(), t) == types.end() ||
            std::find(devs.begin(), devs.end(), dev) == devs.end())
            continue;
        --left;
        ++g_count.unsolicited;
    }
    return true;
}

// One cycle on every pair at once, step by step.
bool cycle(std::vector<Pair> &pairs) {
    std::vector<int> as, bs;
    for (Pair &p : pairs) {
        as.push_back(p.a);
        bs.push_back(p.b);
        if (!sent(cc_WaitCall(p.b, &p.in, nullptr, -1, kAsync)))
            return false;
    }
    for (Pair &p : pairs)
        if (!sent(cc_MakeCall(p.a, &p.out, const_cast<char *>("5551234"), nullptr, 0, kAsync)))
            return false;
    if (!await(bs, {CCEV_OFFERED}))
        return false;
    for (Pair &p : pairs)
        if (!sent(cc_AcceptCall(p.in, 0, 0)) || !sent(cc_AnswerCall(p.in, 0, 0)))
            return false;
    if (!await(as, {CCEV_ALERTING, CCEV_CONNECTED}))
        return false;
    for (Pair &p : pairs)
        if (!sent(cc_DropCall(p.out, 16, 0)))
            return false;
    if (!await(bs, {CCEV_DISCONNECTED}))
        return false;
    for (Pair &p : pairs)
        if (!sent(cc_DropCall(p.in, 16, 0)) || !sent(cc_ReleaseCall(p.out)) || !sent(cc_ReleaseCall(p.in)))
            return false;
    return true;
}

// Runs cycles on pairs; the mean microseconds per cycle, -1 on failure.
double run(std::vector<Pair> &pairs, int cycles) {
    for (int i = 0; i < cycles / 10 + 1; ++i)  // warm-up
        if (!cycle(pairs))
            return -1;
    g_count = {};
    auto t0 = Clock::now();
    for (int i = 0; i < cycles; ++i)
        if (!cycle(pairs))
            return -1;
    return std::chrono::duration<double, std::micro>(Clock::now() - t0).count() / cycles;
}

std::string read_file(const char *path) {
    std::string s;
    if (FILE *f = std::fopen(path, "r")) {
        char buf[4096];
        for (size_t n; (n = std::fread(buf, 1, sizeof buf, f)) > 0;)
            s.append(buf, n);
        std::fclose(f);
    }
    return s;
}

// The sample catalogue without its journal.
std::string without_journal(std::string cat) {
    for (size_t at; (at = cat.find(" journal=")) != std::string::npos;) {
        size_t end = cat.find_first_of(" \n", at + 1);
        cat.erase(at, end == std::string::npos ? std::string::npos : end - at);
    }
    return cat;
}

bool open_all(std::vector<Pair> &all) {
    for (int i = 0; i < kPairs; ++i) {
        std::string a = "tkiB1T" + std::to_string(i + 1), b = "tkiB2T" + std::to_string(i + 1);
        if (cc_Open(&all[i].a, a.data(), 0) != 0 || cc_Open(&all[i].b, b.data(), 0) != 0) {
            std::fprintf(stderr, "bench_isdn: cc_Open of %s or %s failed: %d\n", a.c_str(), b.c_str(), cc_geterror());
            return false;
        }
    }
    return true;
}

// A forked child: the one-pair cycle with kvsim's journal on; its mean
// microseconds per cycle, -1 on failure.
double with_journal(int cycles) {
    int p[2];
    if (pipe(p) != 0)
        return -1;
    pid_t child = fork();
    if (child == 0) {
        close(p[0]);
        double us = -1;
        {
            KvsimProcess sim(KVSIM_PATH, read_file(SAMPLE_CATALOGUE));
            std::vector<Pair> all(kPairs);
            if (sim.ok() && open_all(all)) {
                std::vector<Pair> one(all.begin(), all.begin() + 1);
                us = run(one, cycles);
            }
        }
        ssize_t w = write(p[1], &us, sizeof us);
        _exit(w == static_cast<ssize_t>(sizeof us) ? 0 : 1);
    }
    close(p[1]);
    double us = -1;
    if (child < 0 || read(p[0], &us, sizeof us) != static_cast<ssize_t>(sizeof us))
        us = -1;
    close(p[0]);
    int st;
    if (child > 0)
        waitpid(child, &st, 0);
    return us;
}

}  // namespace

int main(int argc, char **argv) {
    int cycles = argc > 1 ? std::atoi(argv[1]) : 2000;
    if (cycles <= 0)
        cycles = 2000;
    const char *probe = std::getenv("KVBENCH_PROBE");
    int journal_cycles = cycles / 4 > 0 ? cycles / 4 : 1;
    double journal = probe ? -1 : with_journal(journal_cycles);
    KvsimProcess sim(KVSIM_PATH, without_journal(read_file(SAMPLE_CATALOGUE)));
    if (!sim.ok()) {
        std::fprintf(stderr, "bench_isdn: kvsim did not start\n");
        return 1;
    }
    std::vector<Pair> all(kPairs);
    if (!open_all(all))
        return 1;
    std::vector<Pair> one(all.begin(), all.begin() + 1);
    if (probe) {
        long ops = std::atol(probe);
        for (long i = 0; i < ops; ++i)
            if (!cycle(one))
                return 1;
        std::printf("probe ops %ld\n", ops);
        for (Pair &p : all) {
            cc_Close(p.a);
            cc_Close(p.b);
        }
        return 0;
    }
    long puts0 = g_puts.load(), gets0 = g_gets.load();
    kvbench::Snapshot s0 = kvbench::snapshot(sim.pid());
    double single = run(one, cycles);
    kvbench::Snapshot s1 = kvbench::snapshot(sim.pid());
    long warm = cycles / 10 + 1;  // run() warms up before its timed cycles
    double per = static_cast<double>(cycles + warm);
    double sends = static_cast<double>(g_puts.load() - puts0) / per;
    double receives = static_cast<double>(g_gets.load() - gets0) / per;
    long calls = g_count.commands / cycles;
    long unsolicited = g_count.unsolicited / cycles;
    int many_cycles = cycles / 10 > 0 ? cycles / 10 : 1;
    double many = run(all, many_cycles);
    int status = 0;
    if (single < 0 || many < 0) {
        std::fprintf(stderr, "bench_isdn: a cycle failed: error %d\n", cc_geterror());
        status = 1;
    } else {
        double exchanges = (sends + receives) / 2;
        kvbench::Stats ping = kvbench::raw_pingpong(static_cast<int>(cycles * exchanges), "ping-pong");
        // The ratio, from alternating blocks of cycles and of as many
        // ping-pongs as they exchange messages.
        kvbench::PingPong pp;
        kvbench::Interleaved inter;
        if (pp.ok())
            inter = kvbench::interleave(
                std::max(1, cycles / kBlock), kBlock, exchanges, [&] { return pp.once(); },
                [&] { return cycle(one); });
        kvbench::print_counts("set-up to release", s0, s1, static_cast<long>(per));
        double budget = ping.mean_us * exchanges;
        std::printf("driver messages:      %.1f sent, %.1f received per cycle (%.1f ping-pongs); %ld library calls, "
                    "%ld unsolicited events taken\n",
                    sends, receives, exchanges, calls, unsolicited);
        std::printf("set-up to release:    %.1f us per cycle on one line pair (%d cycles, no journal)\n", single,
                    cycles);
        if (journal > 0)
            std::printf("journal on:           %.1f us per cycle (%d cycles): %+.1f us for the journal\n", journal,
                        journal_cycles, journal - single);
        std::printf("raw ping-pong:        %.2f us mean, %.2f us p50; %.1f of them: %.1f us\n", ping.mean_us,
                    ping.p50_us, exchanges, budget);
        if (inter.ok)
            std::printf("ratio ISDN_cycle %.2f (median of %d pairs of blocks of %d cycles: %.1f us against %.1f "
                        "ping-pongs of %.2f us; goal 1.5 or less)\n",
                        inter.ratio, inter.pairs, kBlock, inter.op_us, exchanges, inter.anchor_us);
        else
            std::printf("bench_isdn: the interleaved cycles failed\n");
        std::printf("23 line pairs:        %.0f calls per second (%.1f us per round of %d calls, %d rounds)\n",
                    kPairs * 1e6 / many, many, kPairs, many_cycles);
    }
    for (Pair &p : all) {
        cc_Close(p.a);
        cc_Close(p.b);
    }
    return status;
}
