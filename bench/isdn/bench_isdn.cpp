// ISDN calls through the call-control library against kvsim, beside the raw
// SOCK_SEQPACKET ping-pong of bench/sim/pingpong.h measured in the same run.
//
// A cycle on one looped line pair (tkiB1T1 calls tkiB2T1 of the sample
// catalogue): the called side waits (asynchronous), the caller sets up
// (asynchronous), the called side is offered the call, alerts and answers
// (synchronous), the caller is connected and drops, the called side is
// disconnected and drops, both release. The benchmark counts the cycle's
// driver exchanges as it goes: every command the library sends with the
// answer it gets, and every unsolicited message the library takes (the
// offer, the alerting, the connect, the disconnect), one exchange each; the
// cycle is compared with as many ping-pongs. Then 23 line pairs cycle at
// once, step by step, and the calls per second are printed beside it.
//
//   bench_isdn [CYCLES]
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <initializer_list>
#include <string>
#include <vector>

#include "../sim/pingpong.h"
#include "cclib.h"
#include "kql.h"
#include "kvsim_process.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr unsigned kAsync = 0x8000;
constexpr int kPairs = 23;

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

}  // namespace

int main(int argc, char **argv) {
    int cycles = argc > 1 ? std::atoi(argv[1]) : 2000;
    if (cycles <= 0)
        cycles = 2000;
    KvsimProcess sim(KVSIM_PATH, read_file(SAMPLE_CATALOGUE));
    if (!sim.ok()) {
        std::fprintf(stderr, "bench_isdn: kvsim did not start\n");
        return 1;
    }
    std::vector<Pair> all(kPairs);
    for (int i = 0; i < kPairs; ++i) {
        std::string a = "tkiB1T" + std::to_string(i + 1), b = "tkiB2T" + std::to_string(i + 1);
        if (cc_Open(&all[i].a, a.data(), 0) != 0 || cc_Open(&all[i].b, b.data(), 0) != 0) {
            std::fprintf(stderr, "bench_isdn: cc_Open of %s or %s failed: %d\n", a.c_str(), b.c_str(), cc_geterror());
            return 1;
        }
    }
    std::vector<Pair> one(all.begin(), all.begin() + 1);
    double single = run(one, cycles);
    long exchanges = g_count.total() / cycles;
    long commands = g_count.commands / cycles;
    int many_cycles = cycles / 10 > 0 ? cycles / 10 : 1;
    double many = run(all, many_cycles);
    int status = 0;
    if (single < 0 || many < 0) {
        std::fprintf(stderr, "bench_isdn: a cycle failed: error %d\n", cc_geterror());
        status = 1;
    } else {
        kvbench::Stats ping = kvbench::raw_pingpong(cycles * static_cast<int>(exchanges));
        double budget = ping.mean_us * static_cast<double>(exchanges);
        std::printf("exchanges per cycle:  %ld (%ld commands with their answers, %ld unsolicited messages)\n",
                    exchanges, commands, exchanges - commands);
        std::printf("set-up to release:    %.1f us per cycle on one line pair (%d cycles)\n", single, cycles);
        std::printf("raw ping-pong:        %.2f us mean, %.2f us p50; %ld of them: %.1f us\n", ping.mean_us,
                    ping.p50_us, exchanges, budget);
        std::printf("ratio:                %.2f (target 1.5 or less)\n", single / budget);
        std::printf("23 line pairs:        %.0f calls per second (%.1f us per round of %d calls, %d rounds)\n",
                    kPairs * 1e6 / many, many, kPairs, many_cycles);
    }
    for (Pair &p : all) {
        cc_Close(p.a);
        cc_Close(p.b);
    }
    return status;
}
