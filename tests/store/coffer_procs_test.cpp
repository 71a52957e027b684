// Several processes on one store at once: concurrent opens of empty
// storage, type and instance creation and updates lose nothing and hand out
// unique ids; a process that dies holding the lock does not block the
// others; a lock wait interrupted by a signal goes on waiting.
#include "coffer_fixture.h"
#include "sysv.h"

#include <algorithm>
#include <csignal>
#include <functional>
#include <map>
#include <set>
#include <sys/time.h>
#include <sys/wait.h>
#include <vector>

using namespace coffer_test;

namespace {

constexpr int kProcs = 8;

// Runs body in a child process; its answer is the child's exit status.
pid_t spawn(const std::function<int()> &body) {
    std::fflush(stdout);
    pid_t pid = fork();
    if (pid == 0) {
        int rc = body();
        std::fflush(stdout);
        _exit(rc);
    }
    return pid;
}

int exit_status(pid_t pid) {
    int status = 0;
    if (waitpid(pid, &status, 0) != pid)
        return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

struct Pipe {
    int fd[2] = {-1, -1};
    Pipe() { EXPECT_EQ(pipe(fd), 0); }
    ~Pipe() {
        for (int f : fd)
            if (f >= 0)
                close(f);
    }
    void close_end(int i) {
        close(fd[i]);
        fd[i] = -1;
    }
};

bool read_all(int fd, void *buf, size_t n) {
    auto *p = static_cast<unsigned char *>(buf);
    while (n) {
        ssize_t r = read(fd, p, n);
        if (r <= 0) {
            if (r < 0 && errno == EINTR)
                continue;
            return false;
        }
        p += r;
        n -= static_cast<size_t>(r);
    }
    return true;
}

struct Created {
    uint32_t proc, seq, id, type_created;
};

}  // namespace

TEST(CofferProcs, ConcurrentOpenCreateAndUpdateLoseNothing) {
    TempStore store;
    constexpr uint32_t kEach = 60;
    Pipe go, results;
    std::vector<pid_t> kids;
    for (uint32_t k = 0; k < kProcs; ++k) {
        kids.push_back(spawn([&, k]() -> int {
            char c;
            if (!read_all(go.fd[0], &c, 1))
                return 20;
            char root[COFFER_NAME_SIZE];
            uint32_t root_id = 0, id = 0;
            // Every child opens the empty storage at once: one writes the roots.
            if (CofferOpenStorage(root, &root_id) != COFFER_OK)
                return 21;
            CofferReturnCode made = CofferCreateDataType("Worker", 8, "root");
            if (made != COFFER_OK && made != COFFER_ERR_TYPE_EXISTS)
                return 22;
            std::string own = "Kid" + std::to_string(k);
            if (CofferCreateDataType(own.c_str(), 4, "root") != COFFER_OK)
                return 23;
            for (uint32_t j = 0; j < kEach; ++j) {
                uint32_t data[2] = {k, j};
                if (CofferCreateInstance("Worker", data, "root", 1, &id) != COFFER_OK)
                    return 24;
                uint32_t upd = j + 1000, back = 0;
                if (CofferSetDataValue("Worker", id, 4, 4, &upd) != COFFER_OK)
                    return 25;
                if (CofferGetDataValue("Worker", id, 0, 4, &back) != COFFER_OK || back != k)
                    return 26;
                Created rec{k, j, id, made == COFFER_OK ? 1u : 0u};
                if (write(results.fd[1], &rec, sizeof rec) != static_cast<ssize_t>(sizeof rec))
                    return 27;
            }
            return 0;
        }));
    }
    results.close_end(1);
    ASSERT_EQ(write(go.fd[1], "12345678", kProcs), kProcs);

    std::vector<Created> recs;
    Created rec{};
    while (read_all(results.fd[0], &rec, sizeof rec))
        recs.push_back(rec);
    for (pid_t pid : kids)
        EXPECT_EQ(exit_status(pid), 0);

    ASSERT_EQ(recs.size(), kProcs * kEach);
    std::set<uint32_t> ids;
    std::set<uint32_t> creators;
    for (const Created &r : recs) {
        EXPECT_TRUE(ids.insert(r.id).second) << "id " << r.id << " handed out twice";
        if (r.type_created)
            creators.insert(r.proc);
    }
    EXPECT_EQ(creators.size(), 1u) << "exactly one process created the type";
    EXPECT_EQ(*ids.begin(), 1u);
    EXPECT_EQ(*ids.rbegin(), kProcs * kEach);

    open_store();
    std::vector<uint32_t> listed;
    uint32_t id = 0;
    for (CofferReturnCode rc = CofferGetFirstInstance("Worker", "root", 1, &id); rc == COFFER_OK;
         rc = CofferGetNextInstance(&id))
        listed.push_back(id);
    EXPECT_EQ(listed.size(), kProcs * kEach) << "every created instance is linked";
    for (const Created &r : recs) {
        uint32_t data[2] = {};
        ASSERT_EQ(CofferGetDataValue("Worker", r.id, 0, 8, data), COFFER_OK);
        EXPECT_EQ(data[0], r.proc);
        EXPECT_EQ(data[1], r.seq + 1000) << "update of id " << r.id;
    }
    std::multiset<std::string> types;
    char name[COFFER_NAME_SIZE];
    for (CofferReturnCode rc = CofferGetFirstDataType("root", name); rc == COFFER_OK; rc = CofferGetNextDataType(name))
        types.insert(name);
    EXPECT_EQ(types.size(), 1u + kProcs);
    EXPECT_EQ(types.count("Worker"), 1u);
    for (int k = 0; k < kProcs; ++k)
        EXPECT_EQ(types.count("Kid" + std::to_string(k)), 1u);
}

TEST(CofferProcs, ConcurrentWritesToOneInstanceKeepEverySlot) {
    TempStore store;
    open_store();
    ASSERT_EQ(CofferCreateDataType("Slots", kProcs * 4, "root"), COFFER_OK);
    uint32_t inst = 0;
    ASSERT_EQ(CofferCreateInstance("Slots", nullptr, "root", 1, &inst), COFFER_OK);
    constexpr uint32_t kRounds = 300;
    std::vector<pid_t> kids;
    for (uint32_t k = 0; k < kProcs; ++k) {
        // Children use the store their parent opened.
        kids.push_back(spawn([&, k]() -> int {
            uint32_t seen[kProcs] = {};
            for (uint32_t n = 1; n <= kRounds; ++n) {
                if (CofferSetDataValue("Slots", inst, k * 4, 4, &n) != COFFER_OK)
                    return 30;
                uint32_t all[kProcs];
                if (CofferGetDataValue("Slots", inst, 0, sizeof all, all) != COFFER_OK)
                    return 31;
                if (all[k] != n)
                    return 32;  // own slot clobbered
                for (uint32_t o = 0; o < kProcs; ++o) {
                    if (all[o] < seen[o])
                        return 33;  // another slot went back
                    seen[o] = all[o];
                }
            }
            return 0;
        }));
    }
    for (pid_t pid : kids)
        EXPECT_EQ(exit_status(pid), 0);
    uint32_t all[kProcs];
    ASSERT_EQ(CofferGetDataValue("Slots", inst, 0, sizeof all, all), COFFER_OK);
    for (uint32_t k = 0; k < kProcs; ++k)
        EXPECT_EQ(all[k], kRounds) << "slot " << k;
}

TEST(CofferProcs, LockHolderThatDiesGivesTheLockBack) {
    TempStore store;
    open_store();
    int semid = coffer::process_lock_id();
    ASSERT_NE(semid, -1);
    pid_t pid = spawn([&]() -> int { return coffer::CofferObtainLock(semid) == 0 ? 0 : 40; });
    ASSERT_EQ(exit_status(pid), 0);
    ASSERT_EQ(semctl(semid, 0, GETVAL), 1) << "the dead holder's lock is still taken";
    EXPECT_EQ(CofferCreateDataType("After", 4, "root"), COFFER_OK);
    EXPECT_EQ(semctl(semid, 0, GETVAL), 1);
}

namespace {
volatile sig_atomic_t g_ticks = 0;
void on_tick(int) { g_ticks = g_ticks + 1; }
}  // namespace

TEST(CofferProcs, LockWaitInterruptedByTicksIsRetried) {
    TempStore store;
    open_store();
    int semid = coffer::process_lock_id();
    Pipe held;
    pid_t pid = spawn([&]() -> int {
        if (coffer::CofferObtainLock(semid) != 0)
            return 50;
        if (write(held.fd[1], "x", 1) != 1)
            return 51;
        usleep(200 * 1000);
        return coffer::CofferReleaseLock(semid) == 0 ? 0 : 52;
    });
    char c;
    ASSERT_TRUE(read_all(held.fd[0], &c, 1));

    struct sigaction sa {
    }, old{};
    sa.sa_handler = on_tick;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = 0;  // no SA_RESTART: semop fails with EINTR on every tick
    ASSERT_EQ(sigaction(SIGALRM, &sa, &old), 0);
    g_ticks = 0;
    itimerval tick{{0, 10000}, {0, 10000}}, off{};
    setitimer(ITIMER_REAL, &tick, nullptr);
    CofferReturnCode rc = CofferCreateDataType("Patient", 4, "root");
    setitimer(ITIMER_REAL, &off, nullptr);
    sigaction(SIGALRM, &old, nullptr);

    EXPECT_EQ(rc, COFFER_OK);
    EXPECT_GT(g_ticks, 0) << "the wait was never interrupted";
    EXPECT_EQ(exit_status(pid), 0);
    EXPECT_EQ(semctl(semid, 0, GETVAL), 1);
}

// The creator of the store's semaphore stopped between creating it and
// setting it to 1: killed there, or resuming after a while. Openers started
// meanwhile must neither block for ever nor raise the value twice.
namespace {

int g_stopped_fd = -1;  // the creator writes a byte here when it stops
int g_resume_fd = -1;  // and goes on when a byte arrives here

void stop_after_create() {
    if (write(g_stopped_fd, "s", 1) != 1)
        _exit(60);
    char c;
    if (read(g_resume_fd, &c, 1) != 1)
        _exit(61);
}

}  // namespace

TEST(CofferProcs, SemaphoreCreatorStoppedBeforeSettingIt) {
    struct Case {
        const char *what;
        bool killed;  // killed at that point, or resumed after resume_ms
        int openers;  // processes opening while it is stopped
        int resume_ms;
    };
    const Case cases[] = {
        {"creator killed, one opener", true, 1, 0},
        {"creator killed, openers giving up together", true, 4, 0},
        {"creator resumes before the openers give up", false, 3, 150},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        TempStore store;
        Pipe stopped, resume;
        g_stopped_fd = stopped.fd[1];
        g_resume_fd = resume.fd[0];
        pid_t creator = spawn([&resume]() -> int {
            // Only the test holds the write end: a test that ends early
            // ends the wait with end of file, not never.
            resume.close_end(1);
            coffer::set_semaphore_created_hook(stop_after_create);
            char root[COFFER_NAME_SIZE];
            uint32_t id = 0;
            return CofferOpenStorage(root, &id) == COFFER_OK ? 0 : 62;
        });
        // Only the creator holds the write end: one that ends without
        // stopping ends this read too.
        stopped.close_end(1);
        char byte;
        ASSERT_TRUE(read_all(stopped.fd[0], &byte, 1)) << "the creator ended without creating the semaphore";
        int semid = semget(store.key(0), 0, 0);
        ASSERT_NE(semid, -1);
        ASSERT_EQ(semctl(semid, 0, GETVAL), 0);

        if (c.killed) {
            kill(creator, SIGKILL);
            EXPECT_EQ(exit_status(creator), 128 + SIGKILL);
        }
        std::vector<pid_t> openers;
        for (int k = 0; k < c.openers; ++k) {
            openers.push_back(spawn([k]() -> int {
                alarm(20);  // a blocked open ends the process, failing the case
                char root[COFFER_NAME_SIZE];
                uint32_t id = 0;
                if (CofferOpenStorage(root, &id) != COFFER_OK)
                    return 70;
                std::string name = "Opener" + std::to_string(k);
                return CofferCreateDataType(name.c_str(), 4, "root") == COFFER_OK ? 0 : 71;
            }));
        }
        if (!c.killed) {
            usleep(static_cast<useconds_t>(c.resume_ms) * 1000);
            EXPECT_EQ(semctl(semid, 0, GETVAL), 0) << "an opener set the value while the creator was only slow";
            ASSERT_EQ(write(resume.fd[1], "r", 1), 1);
            EXPECT_EQ(exit_status(creator), 0);
        }
        for (pid_t pid : openers)
            EXPECT_EQ(exit_status(pid), 0);
        EXPECT_EQ(semctl(semid, 0, GETVAL), 1);
        semid_ds ds{};
        ASSERT_EQ(semctl(semid, 0, IPC_STAT, &ds), 0);
        EXPECT_NE(ds.sem_otime, 0);

        // This process opens it too, and the lock still excludes.
        open_store();
        EXPECT_EQ(CofferCreateDataType("Last", 4, "root"), COFFER_OK);
        EXPECT_EQ(semctl(semid, 0, GETVAL), 1);
    }
}
