// The trunk library against kvsim, beside the raw SOCK_SEQPACKET ping-pong
// measured in the same run:
//   - one synchronous trunk command: ATTK_TSSGBIT on a time slot;
//   - set-up and clear-down cycles as signalling bits across looped E1
//     spans (seize, answer, clear, clear-back: the A bit set and cleared on
//     each side, each change awaited as 0x204D on the other) on 30, 60, 120
//     and 240 time slots at once; half of them call, the other half answer,
//     on up to 8 spans looped in pairs. Counters: cycles per second
//     (items_per_second) and CPU time per cycle of this process and kvsim
//     together (cpu_us_per_cycle).
// The ping-pong and the trunk command report their counts per operation
// (context switches of this process, wake-ups of its threads and of the
// peer: kvbench::Snapshot); the end prints the trunk command's ratio to the
// ping-pong, measured in alternating blocks of the two (kvbench::interleave).
// KVBENCH_PROBE=N runs N trunk commands alone after the set-up and prints
// "probe ops N" (for scripts/bench.sh).
#include <benchmark/benchmark.h>

#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "../sim/counters.h"
#include "../sim/interleave.h"
#include "../sim/pingpong.h"
#include "kql.h"
#include "kvsim_process.h"
#include "tki.h"

namespace {

constexpr int kSpans = 8;
constexpr int kSlots = 30;
constexpr long kSigEvent = 0x204D;

// 8 E1 spans, span 2k-1 looped to span 2k.
std::string catalogue() {
    std::ostringstream os;
    for (int s = 1; s <= kSpans; ++s) {
        os << "device eB" << s << " " << s * 64 << " tkbd span=e1" << (s % 2 ? " loop=eB" + std::to_string(s + 1) : "")
           << "\n";
        for (int i = 1; i <= kSlots; ++i)
            os << "device eB" << s << "T" << i << " " << s * 64 + i << " tkts board=eB" << s << " slot=" << i << "\n";
    }
    return os.str();
}

struct Sim {
    std::unique_ptr<KvsimProcess> sim;
    std::vector<int> calling, answering;  // pairs of looped time slots
    bool ok = false;
};
Sim g;

bool setup() {
    g.sim = std::make_unique<KvsimProcess>(KVSIM_PATH, catalogue());
    if (!g.sim->ok())
        return false;
    for (int pair = 0; pair < kSpans / 2; ++pair)
        for (int i = 1; i <= kSlots; ++i) {
            std::string a = "eB" + std::to_string(2 * pair + 1) + "T" + std::to_string(i);
            std::string b = "eB" + std::to_string(2 * pair + 2) + "T" + std::to_string(i);
            int da = tk_open(a.data(), 0), db = tk_open(b.data(), 0);
            if (da <= 0 || db <= 0)
                return false;
            for (int d : {da, db})
                if (tk_setevtmsk(d, TKG_SIGEVT, 0x0011 | 0x0110, TKA_SETMSK) != 0)
                    return false;
            g.calling.push_back(da);
            g.answering.push_back(db);
        }
    return g.ok = true;
}

// CPU seconds of this process and of kvsim so far.
double cpu_seconds() {
    rusage ru{};
    getrusage(RUSAGE_SELF, &ru);
    double self = static_cast<double>(ru.ru_utime.tv_sec + ru.ru_stime.tv_sec) +
        static_cast<double>(ru.ru_utime.tv_usec + ru.ru_stime.tv_usec) / 1e6;
    std::ifstream f("/proc/" + std::to_string(g.sim->pid()) + "/stat");
    std::string line;
    std::getline(f, line);
    // Fields after the command's closing parenthesis: utime and stime are 14 and 15.
    std::istringstream is(line.substr(line.rfind(')') + 2));
    std::string w;
    unsigned long long ut = 0, st = 0;
    for (int field = 3; is >> w; ++field) {
        if (field == 14)
            ut = std::stoull(w);
        if (field == 15) {
            st = std::stoull(w);
            break;
        }
    }
    return self + static_cast<double>(ut + st) / static_cast<double>(sysconf(_SC_CLK_TCK));
}

// Mean microseconds per operation of the last run of each; the ratio is
// measured only when both ran (a --benchmark_filter may leave one out).
double g_ping_us = 0, g_sgbit_us = 0;
// The interleaved measurement of the ratio.
constexpr int kPairs = 50, kBlock = 200;

// The counts per operation of a run, as benchmark counters.
void put_counts(benchmark::State &state, const kvbench::Snapshot &a, const kvbench::Snapshot &b) {
    double n = static_cast<double>(state.iterations());
    if (n <= 0)
        return;
    state.counters["csw_per_op"] = static_cast<double>(b.csw - a.csw) / n;
    state.counters["caller_wakes"] = static_cast<double>(b.main_wakes - a.main_wakes) / n;
    state.counters["runtime_wakes"] = static_cast<double>(b.other_wakes - a.other_wakes) / n;
    state.counters["peer_wakes"] = static_cast<double>(b.peer_wakes - a.peer_wakes) / n;
}

template <typename F> void measured(benchmark::State &state, pid_t peer, double *mean_us, F once) {
    kvbench::Snapshot a = kvbench::snapshot(peer);
    auto t0 = std::chrono::steady_clock::now();
    for (auto _ : state)
        if (!once())
            return state.SkipWithError("the operation failed");
    auto t1 = std::chrono::steady_clock::now();
    put_counts(state, a, kvbench::snapshot(peer));
    if (state.iterations() > 0)
        *mean_us = std::chrono::duration<double, std::micro>(t1 - t0).count() / static_cast<double>(state.iterations());
}

void BM_RawPingPong(benchmark::State &state) {
    kvbench::PingPong p;
    if (!p.ok())
        return state.SkipWithError("no socket pair");
    measured(state, p.child(), &g_ping_us, [&] { return p.once(); });
}
BENCHMARK(BM_RawPingPong)->UseRealTime();

void BM_TsSgBit(benchmark::State &state) {
    if (!g.ok)
        return state.SkipWithError("kvsim set-up failed");
    int ts = g.calling[0];
    measured(state, g.sim->pid(), &g_sgbit_us, [&] { return ATTK_TSSGBIT(ts) != -1; });
}
BENCHMARK(BM_TsSgBit)->UseRealTime();

// One step on every call: the side sets or clears its A bit and the other
// side's signalling event is awaited. Every call stays in its state until
// the step reaches it again, so all of them are up at once.
bool step(const std::vector<int> &side, size_t calls, int action) {
    for (size_t i = 0; i < calls; ++i) {
        if (tk_settssig(side[i], TKB_ABIT, action) != 0 || kq_waitevt(5000) == -1)
            return false;
        long type = kq_getevttype();
        _kq_remevt();
        if (type != kSigEvent)
            return false;
    }
    return true;
}

void BM_Cycles(benchmark::State &state) {
    if (!g.ok)
        return state.SkipWithError("kvsim set-up failed");
    size_t calls = static_cast<size_t>(state.range(0)) / 2;
    double cpu0 = cpu_seconds();
    for (auto _ : state) {
        if (!step(g.calling, calls, TKA_ADDMSK) || !step(g.answering, calls, TKA_ADDMSK) ||
            !step(g.calling, calls, TKA_SUBMSK) || !step(g.answering, calls, TKA_SUBMSK))
            return state.SkipWithError("a cycle failed");
    }
    double cycles = static_cast<double>(state.iterations()) * static_cast<double>(calls);
    state.SetItemsProcessed(static_cast<int64_t>(cycles));
    state.counters["cpu_us_per_cycle"] = (cpu_seconds() - cpu0) * 1e6 / cycles;
    state.counters["slots"] = static_cast<double>(state.range(0));
}
BENCHMARK(BM_Cycles)->Arg(30)->Arg(60)->Arg(120)->Arg(240)->UseRealTime();

}  // namespace

int main(int argc, char **argv) {
    benchmark::Initialize(&argc, argv);
    if (!setup())
        std::fprintf(stderr, "bench_trunk: kvsim or the trunk devices did not come up\n");
    if (const char *probe = std::getenv("KVBENCH_PROBE")) {
        long ops = std::atol(probe);
        for (long i = 0; g.ok && i < ops; ++i)
            if (ATTK_TSSGBIT(g.calling[0]) == -1)
                g.ok = false;
        std::printf("probe ops %ld\n", ops);
    } else {
        benchmark::RunSpecifiedBenchmarks();
        // The ratio, from alternating blocks of the two (kvbench::interleave).
        kvbench::PingPong p;
        if (g.ok && p.ok() && g_ping_us > 0 && g_sgbit_us > 0) {
            int ts = g.calling[0];
            kvbench::Interleaved r = kvbench::interleave(
                kPairs, kBlock, 1.0, [&] { return p.once(); }, [&] { return ATTK_TSSGBIT(ts) != -1; });
            if (r.ok)
                std::printf("ratio ATTK_TSSGBIT %.2f (median of %d pairs of blocks of %d: %.2f us against a "
                            "ping-pong of %.2f us; goal 1.5 or less)\n",
                            r.ratio, r.pairs, kBlock, r.op_us, r.anchor_us);
        }
    }
    benchmark::Shutdown();
    for (int d : g.calling)
        tk_close(d);
    for (int d : g.answering)
        tk_close(d);
    g.sim.reset();
    return g.ok ? 0 : 1;
}
