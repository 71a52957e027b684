// The recursive lock: re-entry by the owner, exclusion of other threads until
// the last leave, leaves by non-owners ignored, a NULL lock refused.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "sync/critsect.h"

namespace {

using namespace std::chrono_literals;

// Exercises the lock through its own functions and reads its count and owner fields directly to
// see the effect of each call. Every test gets a newly initialised lock, deleted afterwards, and
// must have left it as often as it entered. Other threads are joined before the final checks, so
// those see a settled state.
struct LockTest : ::testing::Test {
    CRITICAL_SECTION cs;
    void SetUp() override { InitializeCriticalSection(&cs); }
    void TearDown() override { DeleteCriticalSection(&cs); }
};

TEST_F(LockTest, OwnerReentersAndOthersWaitForTheLastLeave) {
    EnterCriticalSection(&cs);
    EnterCriticalSection(&cs);
    EnterCriticalSection(&cs);
    EXPECT_EQ(cs.count, 3u);

    std::atomic<bool> entered{false};
    std::thread other([&] {
        EnterCriticalSection(&cs);
        entered = true;
        LeaveCriticalSection(&cs);
    });
    // Only two of the three leaves happen here, so the other thread must still be waiting after
    // each of them.
    for (int leaves = 0; leaves < 2; ++leaves) {
        LeaveCriticalSection(&cs);
        std::this_thread::sleep_for(30ms);
        EXPECT_FALSE(entered) << "entered after " << leaves + 1 << " of 3 leaves";
    }
    LeaveCriticalSection(&cs);
    other.join();
    EXPECT_TRUE(entered);
    EXPECT_EQ(cs.count, 0u);
}

TEST_F(LockTest, LeaveByAnotherThreadChangesNothing) {
    EnterCriticalSection(&cs);
    // The join completes the foreign leave before the count and owner are read.
    std::thread([&] { LeaveCriticalSection(&cs); }).join();
    EXPECT_EQ(cs.count, 1u);
    EXPECT_TRUE(pthread_equal(cs.owner, pthread_self()));
    LeaveCriticalSection(&cs);
    EXPECT_EQ(cs.count, 0u);
}

TEST_F(LockTest, LeaveOnAFreeLockChangesNothing) {
    LeaveCriticalSection(&cs);
    EXPECT_EQ(cs.count, 0u);
    EnterCriticalSection(&cs);
    // A count of 1 shows that the earlier leave had not pushed it below zero.
    EXPECT_EQ(cs.count, 1u);
    LeaveCriticalSection(&cs);
}

TEST_F(LockTest, ManyThreadsAreMutuallyExclusive) {
    // Plain integers, guarded by the lock alone. Two threads inside at once could raise inside to
    // 2, and worst would keep that value.
    int inside = 0;
    int worst = 0;
    std::vector<std::thread> ts;
    for (int t = 0; t < 4; ++t) {
        ts.emplace_back([&] {
            for (int i = 0; i < 200; ++i) {
                EnterCriticalSection(&cs);
                EnterCriticalSection(&cs);
                ++inside;
                worst = std::max(worst, inside);
                --inside;
                LeaveCriticalSection(&cs);
                LeaveCriticalSection(&cs);
            }
        });
    }
    for (auto &t : ts)
        t.join();
    EXPECT_EQ(worst, 1);
    EXPECT_EQ(cs.count, 0u);
}

TEST(LockNull, EnterWithNullPrintsAndTakesNothing) {
    ::testing::internal::CaptureStdout();
    EnterCriticalSection(nullptr);
    // Only the enter prints: the expected output holds the message once for the two calls.
    LeaveCriticalSection(nullptr);
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "\nBad critical section pointer\n");
}

}  // namespace
