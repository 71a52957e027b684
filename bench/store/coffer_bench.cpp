// Throughput of the store's find (first instance of a parent) and update
// (80 bytes written into a 2128-byte record) with 1 and with 8 processes at
// once, beside a semaphore lock and unlock pair alone (uncontended with one
// process). Each iteration forks the processes, which share kOps operations
// between them; items/s is the total over all processes.
#include "api_internal.h"
#include "coffer_ipc.h"
#include "sysv.h"
#include "temp_root.h"

#include <benchmark/benchmark.h>
#include <coffer.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <sys/ipc.h>
#include <sys/sem.h>
#include <sys/shm.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

constexpr int kOps = 20000;
constexpr int kBoards = 16;
// Both are set by main before a benchmark runs; the forked processes inherit the values, so no
// operation has to look them up.
uint32_t g_family = 0, g_last_board = 0;

template <class Op> void run_procs(benchmark::State &state, Op op) {
    const int procs = static_cast<int>(state.range(0));
    // Integer division drops a remainder: 8 processes do 2500 operations each, while 3 would do
    // 6666 each, 19998 in all. The item count below therefore multiplies procs by each instead of
    // using kOps.
    const int each = kOps / procs;
    for (auto _ : state) {
        std::vector<pid_t> kids;
        for (int p = 0; p < procs; ++p) {
            pid_t pid = fork();
            if (pid == 0) {
                // The child leaves through _exit on both paths, so it neither runs the parent's
                // exit handlers nor flushes stdio buffers copied by the fork. Its exit status is
                // the only result the parent gets.
                for (int i = 0; i < each; ++i)
                    if (!op())
                        _exit(1);
                _exit(0);
            }
            kids.push_back(pid);
        }
        // Waiting is part of the timed iteration, as is forking, so the rate includes both costs.
        // The loop goes on after a failure so that the remaining children are still reaped.
        for (pid_t pid : kids) {
            int status = 0;
            waitpid(pid, &status, 0);
            if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
                state.SkipWithError("an operation failed");
        }
    }
    state.SetItemsProcessed(state.iterations() * procs * each);
}

void BM_LockUnlockPair(benchmark::State &state) {
    // Fetched once before the fork, so all processes contend for the same semaphore and the lookup
    // stays out of the loop.
    int semid = coffer::process_lock_id();
    run_procs(state, [semid] { return coffer::CofferObtainLock(semid) == 0 && coffer::CofferReleaseLock(semid) == 0; });
}

void BM_Find(benchmark::State &state) {
    run_procs(state, [] {
        uint32_t id = 0;
        return CofferGetFirstInstance("Board", "Family", g_family, &id) == COFFER_OK;
    });
}

void BM_FindById(benchmark::State &state) {
    run_procs(state, [] {
        uint32_t v = 0;
        return CofferGetDataValue("Board", g_last_board, 496, 4, &v) == COFFER_OK;
    });
}

void BM_Update(benchmark::State &state) {
    run_procs(state, [] {
        // The text fills 24 bytes and the rest are zero, but all 80 are written, at offsets 508 to
        // 587. Every process writes the same record.
        static char text[80] = "Sat Dec 19 10:00:00 2026";
        return CofferSetDataValue("Board", g_last_board, 508, sizeof text, text) == COFFER_OK;
    });
}

// Arg is the process count that run_procs reads. Real time is needed because the parent mostly
// sleeps in waitpid, and its own CPU time would leave out the children's work.
BENCHMARK(BM_LockUnlockPair)->Arg(1)->Arg(8)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Find)->Arg(1)->Arg(8)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FindById)->Arg(1)->Arg(8)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Update)->Arg(1)->Arg(8)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char **argv) {
    kvrn::test::TempRoot temp("coffer-bench");
    kvrn::test::RootEnv env(temp);
    std::string dir = temp.cfgdir(), location = dir + "/.smsi";
    char root[COFFER_NAME_SIZE];
    uint32_t root_id = 0, id = 0;
    int rc = 1;
    // The order matters: each type or instance names a parent made by an earlier step, and root is
    // filled by the open. The first failure leaves rc at 1.
    if (CofferOpenStorage(root, &root_id) == COFFER_OK && CofferCreateDataType("Family", 30, root) == COFFER_OK &&
        CofferCreateDataType("Board", 2128, "Family") == COFFER_OK &&
        CofferCreateInstance("Family", "CORVEL4SPAN", root, root_id, &g_family) == COFFER_OK) {
        rc = 0;
        for (int b = 0; b < kBoards && rc == 0; ++b)
            rc = CofferCreateInstance("Board", nullptr, "Family", g_family, &id) == COFFER_OK ? 0 : 1;
        // Each creation overwrites id, so this is the last of the 16 boards.
        g_last_board = id;
    }
    if (rc == 0) {
        benchmark::Initialize(&argc, argv);
        benchmark::RunSpecifiedBenchmarks();
        benchmark::Shutdown();
    } else {
        std::fprintf(stderr, "cannot set up the store in %s\n", dir.c_str());
    }
    // Runs after a failed set-up too, since System V IPC objects outlive the process until they
    // are removed.
    coffer::forget_process_store();
    coffer_test::remove_ipc(location);
    return rc;
}
